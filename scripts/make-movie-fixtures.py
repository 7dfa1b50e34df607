#!/usr/bin/env python3
"""Makes the small movies under tests/fixtures/movies/ (committed, so tests need no ffmpeg).

    scripts/make-movie-fixtures.py [output folder]

ffmpeg makes the MPEG-4 Visual, MP3 and AAC movies. ffmpeg encodes neither QCELP nor AMR, so
their audio tracks are written here: both storages of QCELP that 3GPP2 C.S0050 allows (an
'sqcp' sample entry with its 'dqcp' box, and an 'mp4a' entry whose object type is 0xE1) and an
AMR 'samr' entry with its 'damr' box. The packets carry the right frame headers and sizes; what
follows the header is filler, as no test decodes it.
"""
import os
import struct
import subprocess
import sys

SECONDS = 2
PACKETS = SECONDS * 50  # one speech frame per 20 ms
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def box(kind, *payload):
    data = b"".join(payload)
    return struct.pack(">I4s", 8 + len(data), kind) + data


def full_box(kind, version, flags, *payload):
    return box(kind, struct.pack(">I", (version << 24) | flags), *payload)


UNITY_MATRIX = struct.pack(">9I", 0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000)


def movie_header(timescale, duration, next_track):
    return full_box(b"mvhd", 0, 0, struct.pack(">IIIIIH10x", 0, 0, timescale, duration, 0x10000, 0x100),
                    UNITY_MATRIX, bytes(24), struct.pack(">I", next_track))


def audio_entry(kind, *children):
    # AudioSampleEntry with the template values 3GPP files use: 2 channels, 16 bits, 8 kHz.
    return box(kind, bytes(6), struct.pack(">H", 1), bytes(8), struct.pack(">HHHH", 2, 16, 0, 0),
               struct.pack(">I", 8000 << 16), *children)


def descriptor(tag, payload):
    return bytes([tag, len(payload)]) + payload


def sqcp_entry():
    return audio_entry(b"sqcp", box(b"dqcp", b"vrdl", bytes([0, 1])))


def mp4a_qcelp_entry():
    config = descriptor(0x04, bytes([0xE1, 0x05 << 2 | 1]) + struct.pack(">I", 35)[1:]
                        + struct.pack(">II", 14000, 14000))
    es = descriptor(0x03, struct.pack(">HB", 1, 0) + config + descriptor(0x06, b"\x02"))
    return audio_entry(b"mp4a", full_box(b"esds", 0, 0, es))


def samr_entry():
    return audio_entry(b"samr", box(b"damr", b"vrdl", struct.pack(">BHBB", 0, 0x80, 0, 1)))


def speech_packets(header, size):
    # Full-rate QCELP frames are 35 bytes with rate byte 4; AMR 12.2 frames 32 bytes with 0x3C.
    filler = bytes((i * 73 + 41) & 0xFF for i in range(size - 1))
    return [bytes([header]) + filler for _ in range(PACKETS)]


def audio_track(track_id, entry, packets, chunk_offset, movie_timescale):
    media_duration = PACKETS * 160
    movie_duration = SECONDS * movie_timescale
    tkhd = full_box(b"tkhd", 0, 7, struct.pack(">IIIII", 0, 0, track_id, 0, movie_duration), bytes(8),
                    struct.pack(">HHHH", 0, 1, 0x100, 0), UNITY_MATRIX, struct.pack(">II", 0, 0))
    mdhd = full_box(b"mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, 8000, media_duration, 0x55C4, 0))
    hdlr = full_box(b"hdlr", 0, 0, bytes(4), b"soun", bytes(12), b"SoundHandler\0")
    dinf = box(b"dinf", full_box(b"dref", 0, 0, struct.pack(">I", 1), full_box(b"url ", 0, 1)))
    sizes = {len(p) for p in packets}
    assert len(sizes) == 1
    stbl = box(b"stbl",
               full_box(b"stsd", 0, 0, struct.pack(">I", 1), entry),
               full_box(b"stts", 0, 0, struct.pack(">III", 1, len(packets), 160)),
               full_box(b"stsc", 0, 0, struct.pack(">IIII", 1, 1, len(packets), 1)),
               full_box(b"stsz", 0, 0, struct.pack(">II", sizes.pop(), len(packets))),
               full_box(b"stco", 0, 0, struct.pack(">II", 1, chunk_offset)))
    minf = box(b"minf", full_box(b"smhd", 0, 0, bytes(4)), dinf, stbl)
    return box(b"trak", tkhd, box(b"mdia", mdhd, hdlr, minf))


def top_boxes(data):
    boxes, at = [], 0
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        boxes.append((kind, data[at:at + size]))
        at += size
    return boxes


def audio_only(entry, packets):
    ftyp = box(b"ftyp", b"3g2a", struct.pack(">I", 0x10000), b"3g2a3gp4")
    audio = b"".join(packets)
    mdat = box(b"mdat", audio)
    trak = audio_track(1, entry, packets, len(ftyp) + 8, 1000)
    return ftyp + mdat + box(b"moov", movie_header(1000, SECONDS * 1000, 2), trak)


def with_video(video_file, entry, packets):
    """Adds the audio track to a movie whose 'moov' comes last, so no chunk offset moves."""
    with open(video_file, "rb") as f:
        boxes = top_boxes(f.read())
    assert boxes[-1][0] == b"moov"
    head = b"".join(b for _, b in boxes[:-1])
    mdat = box(b"mdat", b"".join(packets))
    moov = top_boxes(boxes[-1][1][8:])
    kinds = [k for k, _ in moov]
    mvhd = bytearray(moov[kinds.index(b"mvhd")][1])
    timescale = struct.unpack(">I", mvhd[20:24])[0]
    next_track = struct.unpack(">I", mvhd[104:108])[0]
    mvhd[104:108] = struct.pack(">I", next_track + 1)
    trak = audio_track(next_track, entry, packets, len(head) + 8, timescale)
    children = [bytes(mvhd) if k == b"mvhd" else b for k, b in moov]
    return head + mdat + box(b"moov", *children, trak)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", *args], check=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "tests", "fixtures", "movies")
    os.makedirs(out, exist_ok=True)
    picture = ["-f", "lavfi", "-i", f"testsrc=size=176x144:rate=15:duration={SECONDS}"]
    tone = lambda rate: ["-f", "lavfi", "-i", f"sine=frequency=440:sample_rate={rate}:duration={SECONDS}"]
    mpeg4 = ["-c:v", "mpeg4", "-q:v", "12"]
    mp3 = ["-c:a", "libmp3lame", "-b:a", "32k", "-ac", "1"]
    # ffmpeg's 3g2 muxer refuses MP3; its MP4 muxer takes it under the 3GPP2 brand.
    as_3g2 = ["-f", "mp4", "-brand", "3g2a"]
    path = lambda name: os.path.join(out, name)

    ffmpeg(*picture, *mpeg4, "-f", "3g2", path("video-only.amc"))
    ffmpeg(*picture, *tone(22050), *mpeg4, *mp3, *as_3g2, path("video-mp3.amc"))
    ffmpeg(*tone(22050), *mp3, *as_3g2, path("mp3-only.amc"))
    # MPEG-1 Layer III: the library tells its layer from the frames, not from the sample entry.
    ffmpeg(*tone(48000), *mp3, *as_3g2, path("mp3-48k-only.amc"))
    ffmpeg(*picture, *tone(8000), *mpeg4, "-c:a", "aac", "-b:a", "16k", "-ac", "1", "-f", "3g2",
           path("video-aac.amc"))
    ffmpeg(*picture, "-frames:v", "1", "-c:v", "mjpeg", "-f", "mjpeg", path("picture.amc"))

    qcelp = speech_packets(0x04, 35)
    with open(path("video-qcelp.amc"), "wb") as f:
        f.write(with_video(path("video-only.amc"), sqcp_entry(), qcelp))
    with open(path("qcelp-sqcp-only.amc"), "wb") as f:
        f.write(audio_only(sqcp_entry(), qcelp))
    with open(path("qcelp-mp4a-only.amc"), "wb") as f:
        f.write(audio_only(mp4a_qcelp_entry(), qcelp))
    with open(path("amr-only.amc"), "wb") as f:
        f.write(audio_only(samr_entry(), speech_packets(0x3C, 32)))

    # Cut inside the media data: the index at the end is lost.
    with open(path("video-mp3.amc"), "rb") as f:
        whole = f.read()
    with open(path("truncated.amc"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    with open(path("notes.amc"), "w", encoding="utf-8") as f:
        f.write("これは動画ではありません。\n")

    # Damaged movies on which the library runs away: an entry count of 2^32-1 in the edit list
    # (it allocates without end) and in the time table (it loops).
    damaged = os.path.join(os.path.dirname(out), "damaged")
    os.makedirs(damaged, exist_ok=True)
    for kind in (b"elst", b"stts"):
        movie = bytearray(open(path("video-qcelp.amc"), "rb").read())
        at = movie.index(kind)
        movie[at + 8:at + 12] = b"\xff\xff\xff\xff"
        with open(os.path.join(damaged, kind.decode() + "-count.amc"), "wb") as f:
            f.write(movie)
    for name in sorted(os.listdir(out)):
        size = os.path.getsize(path(name))
        assert size < 100 * 1024, name
        print(f"{size:8d}  {name}")


if __name__ == "__main__":
    main()
