#pragma once

#include <string>
#include <vector>

#include "scored_entries.h"
#include "sheet_page.h"

namespace quorvel::sheet {

// An earlier examination of the same person (of the same sex), set beside
// this one on a retest's sheet.
struct EarlierExamination {
    std::string examinedOn;  // dd.mm.yyyy
    ScoredEntries entries;
};

// What the sheet says of itself and of the examination. Each field left empty
// stays a line to fill in by hand (the form and the examiner have none).
struct SheetFacts {
    std::string madeOn;         // the day it was made, dd.mm.yyyy
    std::string personId = {};  // written on the «ФИО / шифр» line
    std::string examinedOn = {};  // written on the «Дата обследования» line, dd.mm.yyyy
    std::string form = {};        // the questionnaire's form, "A" or "B"
    std::string examiner = {};
    bool withTexts = true;  // the interpretation texts after the results
    // Earlier examinations, oldest first: the three latest drawn on the
    // profile, all of them in a table of the scales and verdicts.
    std::vector<EarlierExamination> earlier = {};
};

// The result sheet as one SVG document in millimetres, its pages stacked one
// under the other: page n (from 0) is the slice from n * sheetPageHeight of
// the view box. A second page (or more, for a long history of
// examinations) exists only when what follows the results does not fit on
// the first. Texts are set in PT Sans, named, not outlined.
std::string resultSheet(const ScoredEntries& subject, const SheetFacts& facts);

// The number of pages of a sheet that resultSheet wrote.
int sheetPageCount(std::string_view svg);

}  // namespace quorvel::sheet
