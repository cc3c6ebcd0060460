#include "table_reader.h"

#include <array>

namespace quorvel::batch {
namespace {

constexpr int endOfInput = std::char_traits<char>::eof();

}  // namespace

TableReader::TableReader(std::istream& in) : in_(*in.rdbuf()) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const char expected : bom) {
        const int c = in_.sgetc();
        if (c != static_cast<unsigned char>(expected)) break;
        pending_ += static_cast<char>(in_.sbumpc());
    }
    if (pending_ == bom) pending_.clear();  // otherwise the bytes are data
}

int TableReader::get() {
    if (pendingPos_ < pending_.size()) return static_cast<unsigned char>(pending_[pendingPos_++]);
    return in_.sbumpc();
}

int TableReader::peek() {
    if (pendingPos_ < pending_.size()) return static_cast<unsigned char>(pending_[pendingPos_]);
    return in_.sgetc();
}

std::string TableReader::peekFirstLine() {
    std::string line;
    for (int c = get(); c != endOfInput; c = get()) {
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    pending_ = line + pending_.substr(pendingPos_);
    pendingPos_ = 0;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

TableReader::Status TableReader::next(char delimiter, std::vector<std::string>& fields) {
    fields.clear();
    int c = get();
    // Empty lines hold no row.
    while (c == '\n' || (c == '\r' && peek() == '\n')) {
        if (c == '\r') get();
        ++currentLine_;
        c = get();
    }
    if (c == endOfInput) return Status::End;
    recordLine_ = currentLine_;

    std::string field;
    while (true) {
        if (c == '"') {
            // A quoted field runs to the next lone quote.
            while (true) {
                c = get();
                if (c == endOfInput) {
                    problem_ = "кавычка не закрыта до конца файла";
                    return Status::Malformed;
                }
                if (c == '"') {
                    if (peek() != '"') break;
                    get();
                } else if (c == '\n') {
                    ++currentLine_;
                }
                field += static_cast<char>(c);
            }
            c = get();
            if (c == '\r' && peek() == '\n') c = get();
            if (c != delimiter && c != '\n' && c != endOfInput) {
                problem_ = "после закрывающей кавычки стоит не разделитель";
                recordLine_ = currentLine_;
                return Status::Malformed;
            }
        } else {
            while (c != delimiter && c != '\n' && c != endOfInput) {
                if (c == '\r' && peek() == '\n') {
                    c = get();
                    break;
                }
                field += static_cast<char>(c);
                c = get();
            }
        }
        fields.push_back(std::move(field));
        field.clear();
        if (c != delimiter) break;
        c = get();
    }
    if (c == '\n') ++currentLine_;
    return Status::Record;
}

char chooseDelimiter(const std::string& headerLine) {
    constexpr std::array candidates = {'\t', ';', ','};
    std::array<std::size_t, candidates.size()> counts{};
    bool quoted = false;
    for (const char c : headerLine) {
        if (c == '"') quoted = !quoted;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            if (!quoted && c == candidates[i]) ++counts[i];
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (counts[i] > counts[best]) best = i;
    }
    return candidates[best];
}

void writeRecord(std::ostream& out, const std::vector<std::string>& fields, char delimiter) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.put(delimiter);
        const std::string& field = fields[i];
        const bool needsQuotes =
            field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos;
        if (!needsQuotes) {
            out << field;
            continue;
        }
        out.put('"');
        for (const char c : field) {
            if (c == '"') out.put('"');
            out.put(c);
        }
        out.put('"');
    }
    out.put('\n');
}

}  // namespace quorvel::batch
