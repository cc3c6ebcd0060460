/*
 * Measures how wide a line of the sheet's text runs without opening a font. The UTF-8 text is
 * decoded into characters, each one's advance is looked up by binary search in the table of the
 * chosen weight, and the sum is scaled to the font size. The tables are compile-time constants, so
 * there is no state to set up and no order of calls to keep.
 */
#include "sheet_font.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorvel::form {
namespace {

using Advance = std::pair<char32_t, int>;

// PT Sans Regular and Bold: the advance of each character the sheet's texts
// use, in thousandths of the font size, sorted by character, as the font
// files give them.
constexpr std::array<Advance, 166> regularAdvances = {{
    {0x20, 267},  {0x21, 305},   {0x22, 335},   {0x23, 545},    {0x24, 545},  {0x25, 773},
    {0x26, 814},  {0x27, 218},   {0x28, 280},   {0x29, 280},    {0x2A, 351},  {0x2B, 505},
    {0x2C, 225},  {0x2D, 360},   {0x2E, 214},   {0x2F, 354},    {0x30, 545},  {0x31, 545},
    {0x32, 545},  {0x33, 545},   {0x34, 545},   {0x35, 545},    {0x36, 545},  {0x37, 545},
    {0x38, 545},  {0x39, 545},   {0x3A, 219},   {0x3B, 256},    {0x3C, 505},  {0x3D, 505},
    {0x3E, 505},  {0x3F, 436},   {0x40, 1064},  {0x41, 585},    {0x42, 584},  {0x43, 571},
    {0x44, 654},  {0x45, 536},   {0x46, 517},   {0x47, 612},    {0x48, 672},  {0x49, 291},
    {0x4A, 291},  {0x4B, 610},   {0x4C, 517},   {0x4D, 791},    {0x4E, 673},  {0x4F, 684},
    {0x50, 559},  {0x51, 684},   {0x52, 595},   {0x53, 531},    {0x54, 555},  {0x55, 652},
    {0x56, 568},  {0x57, 828},   {0x58, 618},   {0x59, 558},    {0x5A, 545},  {0x5B, 304},
    {0x5C, 380},  {0x5D, 304},   {0x5E, 500},   {0x5F, 408},    {0x60, 280},  {0x61, 496},
    {0x62, 540},  {0x63, 451},   {0x64, 538},   {0x65, 508},    {0x66, 319},  {0x67, 537},
    {0x68, 547},  {0x69, 268},   {0x6A, 267},   {0x6B, 479},    {0x6C, 292},  {0x6D, 812},
    {0x6E, 547},  {0x6F, 536},   {0x70, 541},   {0x71, 537},    {0x72, 340},  {0x73, 421},
    {0x74, 339},  {0x75, 539},   {0x76, 482},   {0x77, 735},    {0x78, 515},  {0x79, 466},
    {0x7A, 447},  {0x7B, 346},   {0x7C, 238},   {0x7D, 346},    {0x7E, 505},  {0xAB, 478},
    {0xBB, 478},  {0x401, 536},  {0x410, 585},  {0x411, 550},   {0x412, 584}, {0x413, 442},
    {0x414, 669}, {0x415, 536},  {0x416, 806},  {0x417, 541},   {0x418, 681}, {0x419, 681},
    {0x41A, 610}, {0x41B, 624},  {0x41C, 791},  {0x41D, 672},   {0x41E, 684}, {0x41F, 659},
    {0x420, 559}, {0x421, 571},  {0x422, 555},  {0x423, 553},   {0x424, 780}, {0x425, 618},
    {0x426, 687}, {0x427, 605},  {0x428, 877},  {0x429, 913},   {0x42A, 630}, {0x42B, 769},
    {0x42C, 555}, {0x42D, 577},  {0x42E, 893},  {0x42F, 569},   {0x430, 496}, {0x431, 536},
    {0x432, 499}, {0x433, 369},  {0x434, 541},  {0x435, 508},   {0x436, 659}, {0x437, 441},
    {0x438, 546}, {0x439, 546},  {0x43A, 478},  {0x43B, 503},   {0x43C, 645}, {0x43D, 540},
    {0x43E, 536}, {0x43F, 535},  {0x440, 541},  {0x441, 451},   {0x442, 398}, {0x443, 466},
    {0x444, 680}, {0x445, 515},  {0x446, 548},  {0x447, 490},   {0x448, 736}, {0x449, 753},
    {0x44A, 497}, {0x44B, 660},  {0x44C, 464},  {0x44D, 465},   {0x44E, 719}, {0x44F, 475},
    {0x451, 508}, {0x2013, 660}, {0x2014, 820}, {0x2116, 1023},
}};

// Has to stay sorted by character like the regular table, because the same binary search reads
// both. The declared count must match the entries: a larger one would fill the end with pairs of
// character 0 and break the order. Bold is not wider throughout, so neither table can be derived
// from the other: 0x418 is 681 in regular and 666 here.
constexpr std::array<Advance, 166> boldAdvances = {{
    {0x20, 253},  {0x21, 294},   {0x22, 402},   {0x23, 567},    {0x24, 567},  {0x25, 840},
    {0x26, 814},  {0x27, 254},   {0x28, 327},   {0x29, 327},    {0x2A, 378},  {0x2B, 527},
    {0x2C, 252},  {0x2D, 360},   {0x2E, 246},   {0x2F, 408},    {0x30, 567},  {0x31, 567},
    {0x32, 567},  {0x33, 567},   {0x34, 567},   {0x35, 567},    {0x36, 567},  {0x37, 567},
    {0x38, 567},  {0x39, 567},   {0x3A, 269},   {0x3B, 290},    {0x3C, 527},  {0x3D, 527},
    {0x3E, 527},  {0x3F, 454},   {0x40, 1059},  {0x41, 605},    {0x42, 591},  {0x43, 559},
    {0x44, 647},  {0x45, 522},   {0x46, 508},   {0x47, 609},    {0x48, 651},  {0x49, 285},
    {0x4A, 334},  {0x4B, 620},   {0x4C, 514},   {0x4D, 800},    {0x4E, 657},  {0x4F, 670},
    {0x50, 572},  {0x51, 670},   {0x52, 602},   {0x53, 530},    {0x54, 568},  {0x55, 627},
    {0x56, 602},  {0x57, 862},   {0x58, 633},   {0x59, 592},    {0x5A, 539},  {0x5B, 324},
    {0x5C, 424},  {0x5D, 324},   {0x5E, 500},   {0x5F, 444},    {0x60, 316},  {0x61, 496},
    {0x62, 536},  {0x63, 433},   {0x64, 539},   {0x65, 508},    {0x66, 321},  {0x67, 536},
    {0x68, 545},  {0x69, 269},   {0x6A, 268},   {0x6B, 491},    {0x6C, 294},  {0x6D, 805},
    {0x6E, 545},  {0x6F, 537},   {0x70, 540},   {0x71, 536},    {0x72, 351},  {0x73, 422},
    {0x74, 349},  {0x75, 538},   {0x76, 477},   {0x77, 721},    {0x78, 525},  {0x79, 478},
    {0x7A, 458},  {0x7B, 371},   {0x7C, 227},   {0x7D, 371},    {0x7E, 527},  {0xAB, 488},
    {0xBB, 488},  {0x401, 522},  {0x410, 605},  {0x411, 570},   {0x412, 591}, {0x413, 458},
    {0x414, 691}, {0x415, 522},  {0x416, 839},  {0x417, 526},   {0x418, 666}, {0x419, 666},
    {0x41A, 620}, {0x41B, 623},  {0x41C, 800},  {0x41D, 651},   {0x41E, 670}, {0x41F, 639},
    {0x420, 572}, {0x421, 559},  {0x422, 568},  {0x423, 568},   {0x424, 802}, {0x425, 633},
    {0x426, 682}, {0x427, 606},  {0x428, 861},  {0x429, 911},   {0x42A, 664}, {0x42B, 798},
    {0x42C, 569}, {0x42D, 574},  {0x42E, 897},  {0x42F, 580},   {0x430, 496}, {0x431, 537},
    {0x432, 505}, {0x433, 376},  {0x434, 568},  {0x435, 508},   {0x436, 693}, {0x437, 432},
    {0x438, 545}, {0x439, 545},  {0x43A, 489},  {0x43B, 515},   {0x43C, 666}, {0x43D, 537},
    {0x43E, 537}, {0x43F, 532},  {0x440, 540},  {0x441, 433},   {0x442, 418}, {0x443, 478},
    {0x444, 700}, {0x445, 525},  {0x446, 559},  {0x447, 505},   {0x448, 754}, {0x449, 783},
    {0x44A, 539}, {0x44B, 703},  {0x44C, 490},  {0x44D, 459},   {0x44E, 734}, {0x44F, 503},
    {0x451, 508}, {0x2013, 660}, {0x2014, 820}, {0x2116, 1027},
}};

// Characters the tables lack count as wide, so a line never runs over.
constexpr int unknownAdvance = 1000;

// The parameter's type takes its length from the regular table, so a table of another length does
// not compile here. The 0 in the searched pair is a filler, as the comparison looks at the
// character alone.
int advance(const std::array<Advance, regularAdvances.size()>& advances, char32_t c) {
    const auto found =
        std::lower_bound(advances.begin(), advances.end(), Advance{c, 0},
                         [](const Advance& a, const Advance& b) { return a.first < b.first; });
    // lower_bound stops at the first entry not below c, which need not be c itself: 0x7F lands on
    // the entry for 0xAB. The second test turns such a near miss into the unknown advance, and the
    // first keeps the end from being dereferenced.
    return found != advances.end() && found->first == c ? found->second : unknownAdvance;
}

}  // namespace

// Gives one element per character, so that a Cyrillic letter of two bytes is measured once and not
// twice. The bytes are not validated; the text is expected to be UTF-8.
std::u32string decodeUtf8(std::string_view text) {
    std::u32string decoded;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte alone tells how many bytes the character takes.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F for
        // three and 0x07 for four. For E2 84 96 the lead leaves 2, the next byte makes it 0x84,
        // and the last makes it 0x2116.
        char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        std::size_t k = 1;
        // Stops at the end of the text, so a character cut short is pushed with the bits it has
        // and nothing past the end is read.
        for (; k < length && i + k < text.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        decoded.push_back(c);
        // Advances by the bytes really used, at least one, so the loop always ends.
        i += k;
    }
    return decoded;
}

// The result is in the unit of size. Advances are simply added, with no kerning between pairs. In
// regular at size 10, "№ 1" sums 1023 + 267 + 545 = 1835 and gives 18.35; empty text gives 0.
double textWidth(std::string_view text, double size, SheetWeight weight) {
    static_assert(regularAdvances.size() == boldAdvances.size());
    // Both tables have the same type, so the reference binds to the chosen one without copying it.
    const auto& advances = weight == SheetWeight::Bold ? boldAdvances : regularAdvances;
    long total = 0;
    for (const char32_t c : decodeUtf8(text)) total += advance(advances, c);
    // Dividing once after the whole-number sum keeps rounding from building up over a long line.
    return double(total) * size / 1000;
}

}  // namespace quorvel::form
