#include "table_reader.h"

#include <array>

namespace quorvel::batch {
namespace {

constexpr int endOfInput = TextInput::end;

bool isLineEnd(int c) {
    return c == '\n' || c == '\r';
}

}  // namespace

TableReader::TableReader(TextInput& in) : in_(in) {}

int TableReader::get() {
    if (pendingPos_ < pending_.size()) return static_cast<unsigned char>(pending_[pendingPos_++]);
    return in_.get();
}

int TableReader::peek() {
    if (pendingPos_ < pending_.size()) return static_cast<unsigned char>(pending_[pendingPos_]);
    return in_.peek();
}

void TableReader::endLine(int c) {
    if (c == '\r' && peek() == '\n') get();
    ++currentLine_;
}

std::string TableReader::peekFirstLine() {
    std::string line;
    for (int c = get(); c != endOfInput && line.size() <= recordLimit; c = get()) {
        line += static_cast<char>(c);
        if (isLineEnd(c)) break;
    }
    pending_ = line + pending_.substr(pendingPos_);
    pendingPos_ = 0;
    while (!line.empty() && isLineEnd(line.back())) line.pop_back();
    return line;
}

TableReader::Status TableReader::next(char delimiter, std::vector<std::string>& fields) {
    fields.clear();
    int c = get();
    // Empty lines hold no row.
    while (isLineEnd(c)) {
        endLine(c);
        c = get();
    }
    if (c == endOfInput) return Status::End;
    recordLine_ = currentLine_;

    std::size_t recordSize = 0;
    const auto tooLong = [&] {
        problem_ = "строка длиннее 16 МиБ; столько не бывает в таблице с результатами 16PF";
        return Status::Malformed;
    };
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
                } else if (c == '\n' || (c == '\r' && peek() != '\n')) {
                    ++currentLine_;
                }
                if (++recordSize > recordLimit) return tooLong();
                field += static_cast<char>(c);
            }
            c = get();
            if (c != delimiter && !isLineEnd(c) && c != endOfInput) {
                problem_ = "после закрывающей кавычки стоит не разделитель";
                recordLine_ = currentLine_;
                return Status::Malformed;
            }
        } else {
            while (c != delimiter && !isLineEnd(c) && c != endOfInput) {
                if (++recordSize > recordLimit) return tooLong();
                field += static_cast<char>(c);
                c = get();
            }
        }
        fields.push_back(std::move(field));
        field.clear();
        if (c != delimiter) break;
        c = get();
    }
    reachedEnd_ = c == endOfInput;
    if (isLineEnd(c)) endLine(c);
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

void writeRecord(TextOutput& out, const std::vector<std::string>& fields, char delimiter) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.put(delimiter);
        const std::string& field = fields[i];
        const bool needsQuotes =
            field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) != std::string::npos;
        if (!needsQuotes) {
            out.append(field);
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
