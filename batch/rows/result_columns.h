#pragma once

// The columns a run adds to a table, where each of them goes, and what each
// holds for a scored row.

#include <cstddef>
#include <string>
#include <vector>

#include "person_scores.h"

namespace quorvel::batch {

struct RowResult;

// What a result column holds.
enum class ResultKind { Shown, Verdict, Error, Raw, Index };

// One result column: its name and what it holds (for a scale's columns,
// which scale: 0..5 the men's, 6..11 the women's).
struct ResultColumn {
    std::string name;
    ResultKind kind;
    std::size_t scale = 0;
};

// Every result column in the order they are added: FM1..FM6, FW1..FW6,
// Psex, error, then the raw ones: FM1_raw..FW6_raw and Psex_index.
const std::vector<ResultColumn>& resultColumns();

// How many of them a run adds: without raw values, those before the first raw one.
std::size_t resultColumnCount(bool raw);

// The result header of a run: the names of its result columns.
std::vector<std::string> resultHeader(bool raw);

// Where each result column goes: the places of the columns of that name
// that the table already has, or one place after the table's own columns.
struct ResultLayout {
    std::vector<std::vector<std::size_t>> places;  // by resultColumns() index
    std::vector<std::string> header;               // the output's header
    std::size_t added = 0;                         // names added after the table's own
};

ResultLayout layOut(const std::vector<std::string>& header, bool raw);

// The raw value of a scale (0..5 the men's, 6..11 the women's) for a
// person, or null for a scale of the other sex.
const double* scaleValue(const PersonValues& person, std::size_t scale);

// Whether a field of that column can ever need quotes with that delimiter:
// the characters its values are made of say so once for a whole table.
bool mayNeedQuotes(const ResultColumn& column, char rawMark, char delimiter);

// Appends what one result column holds for a row (nothing where it is
// empty), as a field quoted where it needs it (looked at only with
// checkQuotes); raw values are written with rawMark for their decimal mark.
void appendResultField(std::string& out, const RowResult& result, const ResultColumn& column,
                       char rawMark, char delimiter, bool checkQuotes);

}  // namespace quorvel::batch
