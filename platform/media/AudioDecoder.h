#pragma once
// Decodes the first audio track of an address on its own thread into a small bounded queue of PCM
// chunks in the audio device's format (swresample), for the player's sound. Opens its own input,
// so that sound and pictures decode ahead independently. A medium without sound simply gives no
// chunks.
//
// Threads: made, fed and read by one consumer thread (the player's); decoding on its own thread;
// destruction stops and joins it.

#include "platform/media/FFmpeg.h"
#include "platform/media/MediaTime.h"

#include <QByteArray>
#include <QUrl>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::media {

struct AudioFormat {
    int sampleRate = 48000;
    int channelCount = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16; // packed (interleaved) formats only
    int bytesPerFrame() const;
    bool operator==(const AudioFormat&) const = default;
};

struct AudioChunk {
    QByteArray pcm;            // whole sample frames in the decoder's format
    double startSeconds = 0;   // position of the first sample on the item's clock
    uint64_t generation = 0;   // the seek this chunk follows
};

class AudioDecoder {
public:
    AudioDecoder(const QUrl& url, const AudioFormat& format, const MediaTime& startAt);
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const AudioFormat& format() const { return m_format; }

    // The next chunk, if one is decoded; never blocks.
    std::optional<AudioChunk> takeChunk();
    // Drops what is queued and restarts decoding at target.
    void seek(const MediaTime& target);
    uint64_t generation() const;

private:
    void run();
    bool decodeStream(AVFormatContext* input, int streamIndex);
    bool pushChunk(QByteArray pcm, double startSeconds, uint64_t generation);

    const QUrl m_url;
    const AudioFormat m_format;
    std::atomic<bool> m_stopping{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AudioChunk> m_chunks;
    qsizetype m_queuedBytes = 0;
    uint64_t m_generation = 0;
    MediaTime m_seekTarget;

    std::thread m_thread; // last: started once everything above exists
};

} // namespace platform::media
