#pragma once

#include <string>

#include "scored_entries.h"

namespace quorvel::sheet {

// What the sheet says of itself.
// What the sheet says of itself and of the examination. Each field left empty
// stays a line to fill in by hand (the form and the examiner have none).
struct SheetFacts {
    std::string madeOn;           // the day it was made, dd.mm.yyyy
    std::string personId;         // written on the «ФИО / шифр» line
    std::string examinedOn = {};  // written on the «Дата обследования» line, dd.mm.yyyy
    std::string form = {};        // the questionnaire's form, "A" or "B"
    std::string examiner = {};
};

// The sheet's page, in millimetres: A4 portrait.
inline constexpr double sheetPageWidth = 210;
inline constexpr double sheetPageHeight = 297;

// The result sheet as one SVG document in millimetres, its pages stacked one
// under the other: page n (from 0) is the slice from n * sheetPageHeight of
// the view box. The second page exists only when the interpretation texts
// do not fit on the first. Texts are set in PT Sans, named, not outlined.
std::string resultSheet(const ScoredEntries& subject, const SheetFacts& facts);

// The number of pages of a sheet that resultSheet wrote.
int sheetPageCount(std::string_view svg);

}  // namespace quorvel::sheet
