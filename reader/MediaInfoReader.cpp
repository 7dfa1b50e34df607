#include "reader/MediaInfoReader.h"

#include <MediaInfo/MediaInfo.h>
#include <ZenLib/Ztring.h>

#include <algorithm>
#include <vector>

namespace verandel {

namespace {

MediaInfoLib::stream_t StreamOf(TTrackKind Kind)
{
    switch (Kind) {
    case TTrackKind::Video:
        return MediaInfoLib::Stream_Video;
    case TTrackKind::Audio:
        return MediaInfoLib::Stream_Audio;
    case TTrackKind::General:
        break;
    }
    return MediaInfoLib::Stream_General;
}

} // namespace

void PrepareLibrary()
{
    // The fields are read by their names, and none of the texts made for a reader is asked
    // for: the library need not translate its tables nor write those texts.
    MediaInfoLib::MediaInfo::Option_Static(__T("Language"), __T("raw"));
    MediaInfoLib::MediaInfo::Option_Static(__T("ReadByHuman"), __T("0"));
}

bool ReadMovieWords(TReaderFile& File, std::array<std::string, ReaderFieldCount>& Words)
{
    using ZenLib::int64u;
    const std::int64_t size = File.Size();
    MediaInfoLib::MediaInfo info;
    info.Open_Buffer_Init(int64u(size), 0);
    std::vector<unsigned char> buffer(64 * 1024);
    // A damaged file may send the library back and forth; it never needs to read a file
    // more than a few times over.
    const std::int64_t budget = 4 * size + std::int64_t(buffer.size());
    std::int64_t fed = 0, at = 0;
    std::size_t status = 0;
    bool failed = false;
    for (;;) {
        std::int64_t piece = std::int64_t(buffer.size());
        // Until a parser has taken the file, the library tries every format on each piece and
        // ends them all on the piece that reaches the end of the file, before the one that fits
        // can go back for what it skipped (MPEG-4 for the first frames behind 'moov', where MP3
        // tells its layer).
        if (!(status & 0x01) && size - at > 1)
            piece = std::min(piece, size - at - 1);
        const std::int64_t got = File.Read(buffer.data(), std::size_t(piece));
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        fed += got;
        at += got;
        status = info.Open_Buffer_Continue(buffer.data(), std::size_t(got));
        if (status & 0x08) // finalized: it needs no more data
            break;
        if (fed > budget)
            break;
        const int64u wanted = info.Open_Buffer_Continue_GoTo_Get();
        if (wanted != int64u(-1)) {
            if (wanted >= int64u(size) || !File.Seek(std::int64_t(wanted)))
                break;
            at = std::int64_t(wanted);
            info.Open_Buffer_Init(int64u(size), wanted);
        }
    }
    info.Open_Buffer_Finalize();
    if (failed)
        return false;
    for (std::size_t i = 0; i < ReaderFieldCount; ++i) {
        const ZenLib::Ztring name(ReaderFields[i].Name);
        Words[i] = ZenLib::Ztring(info.Get(StreamOf(ReaderFields[i].Kind), 0, name)).To_UTF8();
    }
    return true;
}

} // namespace verandel
