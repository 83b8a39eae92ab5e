#pragma once
// A file that reaches its destination whole or not at all. It is written under a hidden part name
// beside the destination (".<name>.XXXXXX.part", same folder, so the same file system) and put in
// place by one rename once complete: until then a file already at the destination stays as it
// was, and a part file that is not committed is removed.
//
// The part file is created at once, with the mode any new file of the user's gets (0666 less the
// umask), so the finished file has that mode too. A folder that cannot be written in is found
// there and then: isOpen() is false and errorText() says why.
//
// Ownership: the part file belongs to this object until commit() hands it over to the
// destination; discard() or the destructor removes it otherwise.
// Threads: one thread at a time.

#include <QString>

namespace platform::media {

class PartFile {
public:
    explicit PartFile(const QString& destination);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // True while a part file exists to write to.
    bool isOpen() const { return !m_partPath.isEmpty(); }
    // The part file's path (empty once committed or discarded, or when it could not be made).
    const QString& path() const { return m_partPath; }
    const QString& destination() const { return m_destination; }
    // Why the part file could not be made or committed, and the system's error number (errno) then.
    const QString& errorText() const { return m_errorText; }
    int errorNumber() const { return m_errorNumber; }

    // Flushes the part file to the disk and renames it onto the destination, replacing a file
    // there. False (with errorText) when that fails; the part file is then removed.
    bool commit();
    // Removes the part file; the destination is left as it was.
    void discard();

private:
    const QString m_destination;
    QString m_partPath;
    QString m_errorText;
    int m_errorNumber = 0;
};

} // namespace platform::media
