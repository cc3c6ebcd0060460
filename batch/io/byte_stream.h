#pragma once

// Where a table's bytes come from and where its result's go.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::batch {

// Where a table's bytes come from. A failed read is a value, not an
// exception: read returns -1 and error() says why.
class ByteSource {
   public:
    virtual ~ByteSource() = default;
    // Up to size bytes into buffer; 0 at the end of the input.
    virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;
    const std::string& error() const { return error_; }

   protected:
    std::string error_;
};

// Where the scored table goes; write returns false on a failure.
class ByteSink {
   public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
    // Every row before that line of the input has been written: for a sink
    // whose caller must say so after a fault the run itself cannot report.
    virtual void sentBefore(std::size_t line) { (void)line; }
    const std::string& error() const { return error_; }

   protected:
    std::string error_;
};

// An open file descriptor, read or written with the system calls, so that
// every failure is seen where it happens.
class FileSource : public ByteSource {
   public:
    explicit FileSource(int fd) : fd_(fd) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;

   private:
    int fd_;
};

class FileSink : public ByteSink {
   public:
    explicit FileSink(int fd) : fd_(fd) {}
    bool write(std::string_view bytes) override;

   private:
    int fd_;
};

// Why fd cannot be read as a table (a directory, a closed descriptor), or
// empty when it can.
std::string unreadableReason(int fd);

// A table held in memory, and output collected in memory.
class StringSource : public ByteSource {
   public:
    explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
    std::ptrdiff_t read(char* buffer, std::size_t size) override;

   private:
    std::string_view bytes_;
};

class StringSink : public ByteSink {
   public:
    // room: bytes to make room for at once.
    explicit StringSink(std::size_t room = 0) { bytes_.reserve(room); }
    bool write(std::string_view bytes) override {
        bytes_.append(bytes);
        return true;
    }
    const std::string& bytes() const { return bytes_; }

   private:
    std::string bytes_;
};

}  // namespace quorvel::batch
