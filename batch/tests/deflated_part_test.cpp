// The sheet's part deflated a piece at a time: one deflate stream that
// inflates to the bytes written, with their CRC, whatever the jobs.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "deflated_part.h"

namespace quorvel::batch {
namespace {

// The stream in the part's file, as it is stored.
std::string streamOf(const DeflatedPart& part) {
    std::string stream(part.deflatedSize(), '\0');
    EXPECT_EQ(std::fread(stream.data(), 1, stream.size(), part.file()), stream.size());
    return stream;
}

std::string inflated(const std::string& stream, std::size_t size) {
    std::string bytes(size + 1, '\0');
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(bytes.data());
    z.avail_out = uInt(bytes.size());
    EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(z.avail_in, 0U) << "bytes after the stream's end";
    bytes.resize(bytes.size() - z.avail_out);
    inflateEnd(&z);
    return bytes;
}

TEST(DeflatedPart, InflatesToTheBytesWrittenTheSameStreamForAnyJobs) {
    constexpr std::size_t piece = DeflatedPart::pieceSize;
    for (const std::size_t size : {std::size_t(0), std::size_t(1), piece, 3 * piece + 77}) {
        std::string bytes;
        for (std::size_t i = 0; bytes.size() < size; ++i)
            bytes += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 7 % 10) +
                     "</v></c></row>";
        bytes.resize(size);
        std::string first;
        for (const unsigned jobs : {1U, 4U}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", jobs " + std::to_string(jobs));
            DeflatedPart part(jobs);
            // Written in uneven stretches, as the editor writes.
            for (std::size_t at = 0; at < bytes.size(); at += 100'003)
                ASSERT_TRUE(part.write(std::string_view(bytes).substr(at, 100'003)));
            ASSERT_TRUE(part.finish());
            EXPECT_EQ(part.size(), size);
            EXPECT_EQ(part.crc(),
                      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(size)));
            const std::string stream = streamOf(part);
            EXPECT_EQ(inflated(stream, size), bytes);
            if (first.empty()) first = stream;
            EXPECT_EQ(stream, first);
        }
    }
}

}  // namespace
}  // namespace quorvel::batch
