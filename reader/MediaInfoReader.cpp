#include "reader/MediaInfoReader.h"

#include <MediaInfo/MediaInfo.h>
#include <ZenLib/Ztring.h>

#include <algorithm>
#include <optional>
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

namespace {

// Feeds the file from its start; false where reading it failed.
bool Feed(MediaInfoLib::MediaInfo& Info, TReaderFile& File, std::size_t& Status)
{
    using ZenLib::int64u;
    const std::int64_t size = File.Size();
    if (!File.Seek(0))
        return false;
    Info.Open_Buffer_Init(int64u(size), 0);
    std::vector<unsigned char> buffer(64 * 1024);
    // A damaged file may send the library back and forth; it never needs to read a file
    // more than a few times over.
    const std::int64_t budget = 4 * size + std::int64_t(buffer.size());
    std::int64_t fed = 0, at = 0;
    Status = 0;
    for (;;) {
        std::int64_t piece = std::int64_t(buffer.size());
        // Until a parser has taken the file, the library tries every format on each piece and
        // ends them all on the piece that reaches the end of the file, before the one that fits
        // can go back for what it skipped (MPEG-4 for the first frames behind 'moov', where MP3
        // tells its layer).
        if (!(Status & 0x01) && size - at > 1)
            piece = std::min(piece, size - at - 1);
        const std::int64_t got = File.Read(buffer.data(), std::size_t(piece));
        if (got < 0)
            return false;
        if (got == 0)
            break;
        fed += got;
        at += got;
        Status = Info.Open_Buffer_Continue(buffer.data(), std::size_t(got));
        if (Status & 0x08) // finalized: it needs no more data
            break;
        if (fed > budget)
            break;
        const int64u wanted = Info.Open_Buffer_Continue_GoTo_Get();
        if (wanted != int64u(-1)) {
            if (wanted >= int64u(size) || !File.Seek(std::int64_t(wanted)))
                break;
            at = std::int64_t(wanted);
            Info.Open_Buffer_Init(int64u(size), wanted);
        }
    }
    Info.Open_Buffer_Finalize();
    return true;
}

} // namespace

bool ReadMovieWords(TReaderFile& File, std::array<std::string, ReaderFieldCount>& Words)
{
    // A movie is MPEG-4: that parser alone tries first, as the mediainfo command tries one
    // format at a time; a file it does not take goes to all of them at once.
    MediaInfoLib::MediaInfo mpeg4;
    mpeg4.Option(__T("File_ForceParser"), __T("Mpeg4"));
    std::size_t status = 0;
    if (!Feed(mpeg4, File, status))
        return false;
    std::optional<MediaInfoLib::MediaInfo> any;
    if (!(status & 0x01) && !Feed(any.emplace(), File, status))
        return false;
    MediaInfoLib::MediaInfo& info = any ? *any : mpeg4;
    for (std::size_t i = 0; i < ReaderFieldCount; ++i) {
        const ZenLib::Ztring name(ReaderFields[i].Name);
        Words[i] = ZenLib::Ztring(info.Get(StreamOf(ReaderFields[i].Kind), 0, name)).To_UTF8();
    }
    return true;
}

} // namespace verandel
