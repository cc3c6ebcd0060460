#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace quorvel::form {

// The title of every message box.
inline constexpr std::string_view programTitle = "Quorvel";

// How to read high and low values of a scale, by its id ("FM1".."FW6");
// empty for any other id.
std::string_view interpretationText(std::string_view scaleId);

std::string helpText();
std::string aboutText();

// The help text's account of how to read a scale's stens and poles, which
// the result sheet prints as well.
extern const std::string_view readingScalesText;

// What the web page shows once "Выход" has emptied it, where the browser
// does not let the page close itself.
inline constexpr std::string_view pageEndedText =
    "Работа с программой завершена, введённые данные стёрты. Эту страницу можно закрыть.";

// The items of the menu bar, left to right; each acts directly when
// clicked: it shows its text, or, the one without, opens the result sheet's
// dialog.
struct MenuItem {
    std::string_view name;
    std::string_view caption;
    std::string (*text)();
};
inline constexpr MenuItem menuItems[] = {{"Help", "Помощь", helpText},
                                         {"Program", "О программе", aboutText},
                                         {"ResultSheet", "Лист результатов", nullptr}};

// The result sheet's own words.
namespace sheet_texts {
inline constexpr std::string_view madeOn = "Лист составлен";
inline constexpr std::string_view personLine = "ФИО / шифр";
inline constexpr std::string_view examinedOnLine = "Дата обследования";
inline constexpr std::string_view formLine = "Форма";
inline constexpr std::string_view examinerLine = "Психолог";
inline constexpr std::string_view sex = "Пол";
inline constexpr std::string_view male = "мужской";
inline constexpr std::string_view female = "женский";
inline constexpr std::string_view age = "Возраст";
inline constexpr std::string_view factors = "Факторы 16PF, стены";
inline constexpr std::string_view factor = "Фактор";
// Each factor's low and high pole, at the ends of its row of the profile,
// as Russian 16PF profile sheets name them; in the entry boxes' order (A, B,
// C, E, F, G, H, I, L, M, N, O, Q1, Q2, Q3, Q4).
inline constexpr std::pair<std::string_view, std::string_view> factorPoles[] = {
    {"замкнутость", "общительность"},
    {"конкретное мышление", "абстрактное мышление"},
    {"эмоциональная неустойчивость", "эмоциональная устойчивость"},
    {"подчинённость", "доминантность"},
    {"сдержанность", "экспрессивность"},
    {"низкая нормативность поведения", "высокая нормативность поведения"},
    {"робость", "смелость"},
    {"жёсткость", "чувствительность"},
    {"доверчивость", "подозрительность"},
    {"практичность", "мечтательность"},
    {"прямолинейность", "дипломатичность"},
    {"спокойствие", "тревожность"},
    {"консерватизм", "радикализм"},
    {"конформизм", "нонконформизм"},
    {"низкий самоконтроль", "высокий самоконтроль"},
    {"расслабленность", "напряжённость"},
};
inline constexpr std::string_view lowRange = "1-3: низкие";
inline constexpr std::string_view highRange = "8-10: высокие";
inline constexpr std::string_view scales = "Шкалы профиля";
// A score's level, beside it: 1-3 low, 4-7 middle, 8-10 high.
inline constexpr std::string_view lowLevel = "низкий";
inline constexpr std::string_view middleLevel = "средний";
inline constexpr std::string_view highLevel = "высокий";
inline constexpr std::string_view belowAxis = "ниже 1";
inline constexpr std::string_view aboveAxis = "выше 10";
inline constexpr std::string_view interpretations = "Пояснения к шкалам";
// A retest's sheet: the earlier examinations beside this one.
inline constexpr std::string_view thisExamination = "это обследование";
inline constexpr std::string_view examinations = "Обследования этого человека";
inline constexpr std::string_view change = "изм.";
inline constexpr std::string_view sameVerdict = "тот же";
inline constexpr std::string_view otherVerdict = "другой";
inline constexpr std::string_view readingScales = "Как читать шкалы";
// The sheet's own account of its axes (the window's help keeps its wording).
inline constexpr std::string_view readingScalesOnSheet =
    "Оценка по каждой шкале выражается в стенах от 1 до 10. Название шкалы называет сначала "
    "высокий полюс, затем низкий; на оси шкалы высокий полюс - справа, у 10 стенов, низкий - "
    "слева, у 1 стена. Значения от 8 до 10 стенов считаются высокими, от 1 до 3 стенов - "
    "низкими; 7 стенов означают тенденцию к высокому значению, 4 стена - тенденцию к низкому "
    "значению, а 5-6 стенов - средние значения, то есть равновесие тенденций, которые отражает "
    "шкала.";
inline constexpr std::string_view page = "Страница";
inline constexpr std::string_view of = "из";
inline constexpr std::string_view computedBy =
    "Все числа на листе вычислены программой по исходным данным, приведённым на листе.";
}  // namespace sheet_texts

// The result sheet's dialog (Ctrl+P and the menu's «Лист результатов»):
// who and when, the sheet, and the journal. Words in braces stand for the
// names and numbers the dialog puts in.
namespace sheet_dialog_texts {
inline constexpr std::string_view title = "Лист результатов";
inline constexpr std::string_view needsEnter =
    "Лист результатов составляется по результатам: сначала нажмите «Ввод».";
inline constexpr std::string_view print = "Печать…";
inline constexpr std::string_view savePdf = "Сохранить PDF…";
inline constexpr std::string_view toJournal = "В журнал…";
inline constexpr std::string_view journal = "Журнал…";
inline constexpr std::string_view close = "Закрыть";
inline constexpr std::string_view journalFiles = "Журнал (*.csv *.xlsx *.ods)";
inline constexpr std::string_view pdfFiles = "PDF (*.pdf)";
inline constexpr std::string_view added = "Обследование добавлено в журнал «{name}».";
inline constexpr std::string_view earlierShown =
    "Из журнала «{name}» на листе прежних обследований: {count}.";
inline constexpr std::string_view noHistory = "Прежние обследования не показаны: {problem}.";
inline constexpr std::string_view savedPdf = "Лист сохранён: «{name}».";
// The journal's own dialog: a client found by code, an examination loaded.
inline constexpr std::string_view journalTitle = "Журнал";
inline constexpr std::string_view openJournal = "Открыть журнал…";
inline constexpr std::string_view code = "Шифр:";
inline constexpr std::string_view load = "Загрузить в окно";
inline constexpr std::string_view examinationLine = "{date}: {sex}, возраст {age}";
inline constexpr std::string_view noExaminations = "В журнале нет обследований этого шифра.";
inline constexpr std::string_view journalGone =
    "журнал не найден; строка не добавлена (чтобы начать новый журнал, выберите другое имя)";
// The page: the journal it has open, and a journal it could not write back.
inline constexpr std::string_view journalOpened = "Журнал «{name}»: обследований: {count}.";
inline constexpr std::string_view savedAsDownload =
    "Браузер не даёт странице изменить выбранный файл: журнал с новой строкой сохранён как "
    "загрузка «{name}»; замените им прежний файл журнала.";
}  // namespace sheet_dialog_texts

// The group report: a scored table summed up. Words in braces stand for
// the names and numbers the report puts in.
namespace report_texts {
inline constexpr std::string_view title = "Сводка по таблице";
inline constexpr std::string_view table = "Таблица";
inline constexpr std::string_view madeOn = "Сводка составлена";
inline constexpr std::string_view rows = "Строк посчитано: {scored}, отклонено: {refused}";
inline constexpr std::string_view refusedKinds = "Причины отказа";
inline constexpr std::string_view nothingScored =
    "В таблице нет ни одной посчитанной строки: сводить нечего.";
inline constexpr std::string_view men = "Мужчины";
inline constexpr std::string_view women = "Женщины";
inline constexpr std::string_view count = "n";
inline constexpr std::string_view age = "Возраст: среднее {mean}, SD {sd}, от {min} до {max}";
inline constexpr std::string_view meanProfile =
    "Средний профиль факторов 16PF, стены (полоса - ±1 SD)";
inline constexpr std::string_view groupsProfile = "Средние профили групп, стены";
inline constexpr std::string_view scales = "Шкалы";
inline constexpr std::string_view mean = "среднее";
inline constexpr std::string_view sd = "SD";
inline constexpr std::string_view median = "медиана";
inline constexpr std::string_view range = "мин.-макс.";
inline constexpr std::string_view shownScores = "оценки 0-10";
inline constexpr std::string_view verdicts = "\"Психологический\" пол";
inline constexpr std::string_view groupBy = "Группы по столбцу «{column}»";
inline constexpr std::string_view group = "Группа «{name}»";
inline constexpr std::string_view emptyGroup = "(пусто)";
inline constexpr std::string_view scaleMeans = "Средние шкал по группам";
inline constexpr std::string_view computedFrom =
    "Таблица {table}, строк: {rows}. Все числа сводки вычислены программой по этой таблице.";
}  // namespace report_texts

// The page's table panel, below the window: a whole table scored as
// quorvel-score scores it. Words in braces stand for the numbers and names
// the panel puts in.
namespace table_texts {
inline constexpr std::string_view title = "Обработка таблицы";
inline constexpr std::string_view choose =
    "Выберите таблицу (CSV, текст из электронной таблицы или книгу .xlsx, .ods) или "
    "перетащите её сюда";
inline constexpr std::string_view file = "Файл таблицы";
inline constexpr std::string_view raw = "Добавить сырые значения шкал и индекс";
inline constexpr std::string_view sheet = "Лист книги:";
inline constexpr std::string_view progress = "Ход обработки";
inline constexpr std::string_view cancel = "Отмена";
inline constexpr std::string_view save = "Сохранить";
// The group report of the table scored: its groups' column, shown, printed.
inline constexpr std::string_view groupBy = "Группы сводки по столбцу (необязательно):";
inline constexpr std::string_view report = "Сводка";
inline constexpr std::string_view printReport = "Печать сводки";
inline constexpr std::string_view reportRefused = "Сводки нет: {problem}";
inline constexpr std::string_view scoring = "«{name}»: прочитано {read} из {size}, строк: {rows}";
inline constexpr std::string_view readingBook = "«{name}»: книга читается и считается";
inline constexpr std::string_view done =
    "«{name}»: строк обработано: {scored}, отклонено: {refused}.";
inline constexpr std::string_view refusedLine = "строка {line}: {message}";
inline constexpr std::string_view moreRefused = "и ещё отклонённых строк: {count}";
inline constexpr std::string_view failed = "«{name}» не обработана: {message}";
inline constexpr std::string_view cancelled = "Обработка «{name}» отменена; сохранять нечего.";
inline constexpr std::string_view replaced = "Обработка «{name}» отменена: выбран другой файл.";
// Added to the chosen file's name, before its extension, for the saved table.
inline constexpr std::string_view savedSuffix = "-результаты";
// For the rows written before a table stopped part way: said, and named so.
inline constexpr std::string_view partial =
    "Строки, записанные до ошибки, можно сохранить: файл будет неполным.";
inline constexpr std::string_view partialSuffix = "-результаты-неполные";
// Where the browser hands a table over only whole (WebKit, for a page
// opened from a file), one too large to hold is refused before it is read.
inline constexpr std::string_view tooLargeToHold =
    "«{name}»: файл больше 512 МБ, а этот браузер даёт странице, открытой из файла, только "
    "весь файл сразу; откройте страницу в Chromium или Firefox или разделите таблицу";
}  // namespace table_texts

}  // namespace quorvel::form
