/*
 * Opens a movie file and reads back, for tests, its container brand, its track counts, the first
 * video track's codec and size, every video packet's time, every audio packet's bytes and, when
 * asked, the decoded pictures. The brand is read straight from the file's first twelve bytes
 * before the container is opened through the media layer. A file the media layer cannot open
 * returns with opened false and at most the brand. Packets are then read in file order: video ones
 * are also fed to a decoder whose output is counted and converted, and the decoder is drained at
 * the end so its last frames are counted too.
 */
#include "MovieProbe.h"

#include "platform/media/FFmpeg.h"
#include "platform/media/FrameConverter.h"

#include <QFile>
#include <QUrl>
#include <algorithm>

namespace gputest {

using namespace platform::media;

MovieProbe probeMovie(const QString& path, bool decodePictures)
{
    MovieProbe probe;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(12);
        // An ISO-style file starts with a 4-byte box size and the "ftyp" type, so bytes 8 to 11
        // hold the major brand.
        if (head.size() == 12 && head.mid(4, 4) == "ftyp")
            probe.majorBrand = head.mid(8, 4);
    }
    InputFormatPtr input = openInput(QUrl::fromLocalFile(path));
    if (!input)
        return probe;
    probe.opened = true;
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVCodecParameters* par = input->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Only the first video stream is described and decoded; later ones only add to the
            // track count.
            if (videoIndex < 0) {
                videoIndex = int(i);
                probe.videoCodec = QString::fromUtf8(avcodec_get_name(par->codec_id));
                probe.width = par->width;
                probe.height = par->height;
            }
            ++probe.videoTracks;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++probe.audioTracks;
        }
    }
    CodecContextPtr decoder;
    if (videoIndex >= 0) {
        const AVCodec* codec = avcodec_find_decoder(input->streams[videoIndex]->codecpar->codec_id);
        decoder.reset(avcodec_alloc_context3(codec));
        avcodec_parameters_to_context(decoder.get(), input->streams[videoIndex]->codecpar);
        // A stream without a usable decoder still yields its times and audio packets, just no
        // decoded frames.
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            decoder.reset();
    }
    FrameConverter converter;
    FramePtr frame = makeFrame();
    PacketPtr packet = makePacket();
    auto receive = [&] {
        while (decoder && avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            ++probe.decodedFrames;
            if (decodePictures)
                probe.pictures.push_back(converter.toRgba(frame.get()));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        const AVStream* stream = input->streams[packet->stream_index];
        if (packet->stream_index == videoIndex) {
            // A sample the edit list leaves out is not part of the movie's frames.
            if (!(packet->flags & AV_PKT_FLAG_DISCARD))
                probe.videoTimes.push_back(double(packet->pts) * av_q2d(stream->time_base));
            if (decoder && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                receive();
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            probe.audioPackets.emplace_back(reinterpret_cast<const char*>(packet->data), packet->size);
        }
        av_packet_unref(packet.get());
    }
    if (decoder) {
        // A null packet flushes the decoder, releasing the frames it still holds for reordering.
        avcodec_send_packet(decoder.get(), nullptr);
        receive();
    }
    // Packets arrive in decode order, so the times are sorted into presentation order.
    std::sort(probe.videoTimes.begin(), probe.videoTimes.end());
    return probe;
}

} // namespace gputest
