/*
 * Writes spreadsheet-readable HTML reports, encoded in 1251: the answers report, the training
 * register, the results list and a run's protocol. Each document is built from string templates
 * whose "%s" places are either filled by fillTemplate or cut apart by splitTemplate. The templates
 * are a wrapper holding head and body, a head that carries the style block, and a body whose last
 * "%s" marks where the rows go. writeDocument streams the wrapper, the head, the body before the
 * rows, each row through a RowWriter, and the rest of the body into a ReportFile. ReportFile
 * writes a temporary file beside the target and renames it over the target only on commit, so a
 * failed or cancelled write leaves the target as it was.
 */
#include "exam/XlsReport.h"

#include "platform/core/Cp1251.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

// Lines of the templates end in LF CR; the wrapper's lines and the head's first line in LF CR CR.
const char* const kEol = "\n\r";
const char* const kEolWrapper = "\n\r\r";

// Every line is followed by kEol, the last one too, so the joined blocks can be concatenated
// directly.
std::string joinLines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* line : lines) {
        out += line;
        out += kEol;
    }
    return out;
}

// Templates are written in UTF-8 here and go into the file in 1251.
std::string cp(const std::string& utf8)
{
    return utf8ToCp1251(utf8);
}

// A text for the file: escaped, in 1251, with what 1251 lacks as numeric references.
std::string htmlText(const std::string& utf8)
{
    return utf8ToCp1251Referenced(escapeHtml1251(utf8));
}

// Characters of UTF-8 text (its lead bytes).
std::size_t utf8Length(const std::string& text)
{
    // Counts every byte that is not a continuation byte (10xxxxxx): "Дата" is 8 bytes and counts
    // as 4.
    std::size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

const std::string& wrapperTemplate()
{
    // The wrapper has two "%s" places, the head and then the body, so splitting it gives the three
    // pieces writeDocument puts around them.
    static const std::string t = std::string("<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"") + kEolWrapper
        + "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"" + kEolWrapper
        + "xmlns=\"http://www.w3.org/TR/REC-html40\">" + kEolWrapper + kEolWrapper
        + "%s" + kEolWrapper + "%s" + kEolWrapper + "</html>" + kEolWrapper;
    return t;
}

std::string styleBlock(const std::string& extra, const std::string& normalStyleName)
{
    // An empty normal style name falls back to the built-in one; either way the name is escaped
    // and converted by htmlText.
    return joinLines({
               "<style>",
               "<!--table",
               "\t{mso-displayed-decimal-separator:\"\\,\";",
               "\tmso-displayed-thousand-separator:\" \";}",
               "@page",
               "\t{margin:.98in .79in .98in .79in;",
               "\tmso-header-margin:.5in;",
               "\tmso-footer-margin:.5in;}",
               "tr",
               "\t{mso-height-source:auto;}",
               "col",
               "\t{mso-width-source:auto;}",
               "br",
               "\t{mso-data-placement:same-cell;}",
               ".style0",
               "\t{mso-number-format:General;",
               "\ttext-align:general;",
               "\tvertical-align:bottom;",
               "\twhite-space:nowrap;",
               "\tmso-rotate:0;",
               "\tmso-background-source:auto;",
               "\tmso-pattern:auto;",
               "\tcolor:windowtext;",
               "\tfont-size:10.0pt;",
               "\tfont-weight:400;",
               "\tfont-style:normal;",
               "\ttext-decoration:none;",
               "\tfont-family:\"Arial Cyr\";",
               "\tmso-generic-font-family:auto;",
               "\tmso-font-charset:204;",
               "\tborder:none;",
               "\tmso-protection:locked visible;",
           })
        + "\tmso-style-name:\"" + htmlText(normalStyleName.empty() ? std::string("Обычный") : normalStyleName) + "\";" + kEol
        + joinLines({
            "\tmso-style-id:0;}",
            "td",
            "\t{mso-style-parent:style0;",
            "\tpadding-top:1px;",
            "\tpadding-right:1px;",
            "\tpadding-left:1px;",
            "\tmso-ignore:padding;",
            "\tcolor:windowtext;",
            "\tfont-size:10.0pt;",
            "\tfont-weight:400;",
            "\tfont-style:normal;",
            "\ttext-decoration:none;",
            "\tfont-family:\"Arial Cyr\";",
            "\tmso-generic-font-family:auto;",
            "\tmso-font-charset:204;",
            "\tmso-number-format:General;",
            "\ttext-align:general;",
            "\tvertical-align:bottom;",
            "\tborder:none;",
            "\tmso-background-source:auto;",
            "\tmso-pattern:auto;",
            "\tmso-protection:locked visible;",
            "\twhite-space:nowrap;",
            "\tmso-rotate:0;}",
            ".xl24",
            "\t{mso-style-parent:style0;",
            "\tborder:.5pt solid windowtext;",
            "\twhite-space:normal;}",
            ".s4",
            "\t{text-align:right;}",
            // the headings' cells and a row's cells after the first are text: personnel numbers,
            // group and ticket names, remarks and dates stay as written ("0112345678", "07")
            ".xl26",
            "\t{mso-style-parent:style0;",
            "\tmso-number-format:\"\\@\";}",
            ".xl27",
            "\t{mso-style-parent:style0;",
            "\tmso-number-format:\"\\@\";",
            "\tborder:.5pt solid windowtext;",
            "\twhite-space:normal;}",
        })
        + extra + joinLines({"-->", "</style>"});
}

// The head with its five placeholders: three folder names, the last author and the time saved.
std::string headTemplate(const std::string& extraStyle, const std::string& sheetName, const std::string& normalStyleName)
{
    // The five "%s" places are filled in this order: three folder names, then the last author,
    // then the time saved. An empty sheet name falls back to the built-in one.
    return std::string("<head>") + kEolWrapper
        + joinLines({
            "<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">",
            "<meta name=ProgId content=Excel.Sheet>",
            "<meta name=Generator content=\"Microsoft Excel 11\">",
            "<link rel=File-List href=\"%s.files/filelist.xml\">",
            "<link rel=Edit-Time-Data href=\"%s.files/editdata.mso\">",
            "<link rel=OLE-Object-Data href=\"%s.files/oledata.mso\">",
            "<!--[if gte mso 9]><xml>",
            " <o:DocumentProperties>",
            "  <o:Author>Microsoft Corporation</o:Author>",
            "  <o:LastAuthor>%s</o:LastAuthor>",
            "  <o:Created>1996-10-08T23:32:33Z</o:Created>",
            "  <o:LastSaved>%sZ</o:LastSaved>",
            "  <o:Version>11.6360</o:Version>",
            " </o:DocumentProperties>",
            "</xml><![endif]-->",
        })
        + styleBlock(extraStyle, normalStyleName)
        + joinLines({
            "<!--[if gte mso 9]><xml>",
            " <x:ExcelWorkbook>",
            "  <x:ExcelWorksheets>",
            "   <x:ExcelWorksheet>",
        })
        + "    <x:Name>" + htmlText(sheetName.empty() ? std::string("Лист1") : sheetName) + "</x:Name>" + kEol
        + joinLines({
            "    <x:WorksheetOptions>",
            "     <x:Print>",
            "      <x:ValidPrinterInfo/>",
            "      <x:PaperSizeIndex>9</x:PaperSizeIndex>",
            "      <x:HorizontalResolution>600</x:HorizontalResolution>",
            "      <x:VerticalResolution>600</x:VerticalResolution>",
            "     </x:Print>",
            "     <x:Selected/>",
            "     <x:Panes>",
            "      <x:Pane>",
            "       <x:Number>3</x:Number>",
            "       <x:ActiveRow>1</x:ActiveRow>",
            "       <x:ActiveCol>1</x:ActiveCol>",
            "      </x:Pane>",
            "     </x:Panes>",
            "     <x:ProtectContents>False</x:ProtectContents>",
            "     <x:ProtectObjects>False</x:ProtectObjects>",
            "     <x:ProtectScenarios>False</x:ProtectScenarios>",
            "    </x:WorksheetOptions>",
            "   </x:ExcelWorksheet>",
            "  </x:ExcelWorksheets>",
            "  <x:WindowHeight>7320</x:WindowHeight>",
            "  <x:WindowWidth>9720</x:WindowWidth>",
            "  <x:WindowTopX>120</x:WindowTopX>",
            "  <x:WindowTopY>120</x:WindowTopY>",
            "  <x:AcceptLabelsInFormulas/>",
            "  <x:ProtectStructure>False</x:ProtectStructure>",
            "  <x:ProtectWindows>False</x:ProtectWindows>",
            "  <x:DisplayInkNotes>False</x:DisplayInkNotes>",
            " </x:ExcelWorkbook>",
            "</xml><![endif]-->",
            "</head>",
        });
}

// A rendered row: the first cell carries x:num, the others the bordered text class.
std::string rowTemplate(int cells)
{
    // The template has one "%s" per cell, so splitTemplate gives cells + 1 pieces: 3 cells give 4.
    std::string t = std::string(" <tr height=18 style='height:14.1pt'>") + kEol
        + "  <td height=18 class=xl24 style='height:14.1pt' x:num>%s</td>" + kEol;
    for (int i = 1; i < cells; ++i)
        t += std::string("  <td class=xl27>%s</td>") + kEol;
    return t + " </tr>" + kEol;
}

std::string tableOpen(int widthPt)
{
    // Only the style's width follows widthPt; the width attribute stays fixed.
    return std::string("<body link=blue vlink=purple>") + kEol
        + "<table x:str border=0 cellpadding=0 cellspacing=0 width=1188 style='border-collapse:" + kEol
        + " collapse;table-layout:fixed;width:" + std::to_string(widthPt) + "pt'>" + kEol;
}

std::string userCols(std::initializer_list<int> widthsPt)
{
    std::string out;
    for (int pt : widthsPt)
        out += " <col style='mso-width-source:userset;width:" + std::to_string(pt) + "pt'>" + kEol;
    return out;
}

struct PxPt {
    int px;
    int pt;
};

std::string hiddenRowAndClose(std::initializer_list<PxPt> cells)
{
    // A hidden zero-height row carries each column's pixel and point width; after it the table and
    // body are closed, so nothing can follow this piece.
    std::string out = std::string(" <![if supportMisalignedColumns]>") + kEol + " <tr height=0 style='display:none'>" + kEol;
    for (const PxPt& c : cells)
        out += "  <td width=" + std::to_string(c.px) + " style='width:" + std::to_string(c.pt) + "pt'></td>" + kEol;
    return out + " </tr>" + kEol + " <![endif]>" + kEol + "</table>" + kEol + kEol + "</body>";
}

// Cells are numbered from 1, and the cell numbered special becomes specialCell. A special of 0
// matches no cell, so every cell is empty: cells26(11, 5, ...) puts the place only in the fifth
// cell.
std::string cells26(int count, int special, const char* specialCell)
{
    std::string out;
    for (int i = 1; i <= count; ++i)
        out += (i == special ? std::string(specialCell) : std::string("  <td class=xl26></td>")) + kEol;
    return out;
}

std::string titleRow(const std::vector<std::string>& titles, const char* trOpen)
{
    std::string out = std::string(trOpen) + kEol;
    for (const std::string& t : titles)
        out += "  <td class=xl24>" + htmlText(t) + "</td>" + kEol;
    return out + " </tr>" + kEol;
}

// The column titles given, or the built-in ones where none (or too few) are given.
std::vector<std::string> titlesOr(const std::vector<std::string>& given, std::vector<std::string> builtIn)
{
    // Replacement is by position: given {"A", "B"} against three built-in titles yields A, B and
    // the third built-in title, and any given titles beyond the built-in count are dropped.
    for (std::size_t i = 0; i < builtIn.size() && i < given.size(); ++i)
        builtIn[i] = given[i];
    return builtIn;
}

std::string answersBody(const std::vector<std::string>& titles)
{
    {
        struct Col {
            int px, alt, pt;
            const char* title;
            int titlePx, titlePt;
        };
        // Each column has its pixel width, its alternative width and its point width, plus its
        // built-in title and the title cell's own pixel and point widths. An alt of 0 writes a
        // plain col element without the userset width source.
        const Col cols[] = {
            {64, 0, 48, "№", 64, 48},
            {126, 6070, 105, "ФИО обучаемого", 106, 105},
            {86, 3145, 65, "Группа", 86, 65},
            {87, 3181, 65, "Должность", 87, 65},
            {69, 1792, 57, "Билет", 69, 57},
            {129, 4717, 97, "Затрачено на билет", 129, 97},
            {66, 2413, 50, "Дата", 66, 50},
            {90, 3291, 68, "ID вопроса", 90, 68},
            {140, 5120, 105, "Затрачено на вопрос", 140, 105},
            {156, 5705, 117, "Правильно/Неправильно", 156, 117},
            {76, 2779, 57, "Сложность", 76, 57},
            {79, 2889, 59, "Критичность", 79, 59},
        };
        std::vector<std::string> builtIn;
        for (const Col& c : cols)
            builtIn.push_back(c.title);
        // shown always has as many entries as cols, so indexing it by column - 1 below stays in
        // range.
        const std::vector<std::string> shown = titlesOr(titles, builtIn);
        std::string out = tableOpen(893);
        for (const Col& c : cols) {
            if (c.alt == 0)
                out += " <col width=" + std::to_string(c.px) + " style='width:" + std::to_string(c.pt) + "pt'>" + kEol;
            else
                out += " <col width=" + std::to_string(c.px) + " style='mso-width-source:userset;mso-width-alt:"
                    + std::to_string(c.alt) + ";width:" + std::to_string(c.pt) + "pt'>" + kEol;
        }
        out += std::string(" <tr height=17 style='height:12.75pt'>") + kEol;
        bool first = true;
        int column = 0;
        for (const Col& c : cols) {
            ++column;
            // The fifth title cell is given class xl25; every other title cell is given xl24.
            const std::string cls = column == 5 ? "xl25" : "xl24";
            out += std::string("  <td ") + (first ? "height=17 " : "") + "class=" + cls + " width=" + std::to_string(c.titlePx)
                + " style='" + (first ? "height:12.75pt;" : "") + "width:" + std::to_string(c.titlePt) + "pt'>"
                + htmlText(shown[static_cast<std::size_t>(column - 1)]) + "</td>" + kEol;
            first = false;
        }
        // This body's only "%s" is where the rows go, so bodyAroundRows is given no values for it.
        out += std::string(" </tr>") + kEol + "%s";
        out += hiddenRowAndClose({{64, 48}, {126, 105}, {86, 65}, {87, 65}, {89, 57}, {129, 97}, {66, 50}, {90, 68},
            {140, 105}, {156, 117}, {76, 57}, {79, 59}});
        return out;
    }
}


std::string registerBody(const std::vector<std::string>& titles, const std::vector<std::string>& captions)
{
    {
        std::string out = tableOpen(948) + userCols({20, 45, 150, 97, 95, 57, 97, 57, 68, 150, 117});
        const std::string tr = std::string(" <tr style='height:12.75pt'>") + kEol;
        const std::string end = std::string(" </tr>") + kEol;
        // registerAround fills three places before the rows, in order. The title goes to the fifth
        // cell of the first row, the group text to the first cell of the second row, and the
        // period text to that row's last, right-aligned cell.
        out += tr + cells26(11, 5, "  <td class=xl26>%s</td>") + end;
        out += tr + "  <td class=xl26>%s</td>" + kEol + cells26(9, 0, "") + "  <td class=s4>%s</td>" + kEol + end;
        // An empty spacer row, then the row with the two side captions.
        out += tr + end;
        out += tr;
        // Given captions replace the built-in ones by position; the first goes to cell 3 and the
        // second to cell 7.
        const std::vector<std::string> sides = titlesOr(captions, {"Работник структурного подразделения", "Руководитель занятия"});
        for (int i = 1; i <= 11; ++i) {
            if (i == 3)
                out += "  <td class=xl26>" + htmlText(sides[0]) + "</td>" + kEol;
            else if (i == 7)
                out += "  <td class=xl26>" + htmlText(sides[1]) + "</td>" + kEol;
            else
                out += std::string("  <td class=xl26></td>") + kEol;
        }
        out += end;
        // Eleven titles, each escaped by titleRow.
        out += titleRow(titlesOr(titles, {"№", "Дата", "ФИО", "Должность", "Табельный номер", "Подпись", "ФИО",
                                          "Должность", "Подпись", "Тема", "Результат"}),
            " <tr style='height:12.75pt'>");
        out += "%s";
        out += hiddenRowAndClose({{64, 20}, {126, 45}, {86, 150}, {87, 97}, {86, 95}, {89, 57}, {129, 97}, {66, 57},
            {90, 68}, {140, 150}, {156, 117}, {76, 57}, {79, 59}});
        return out;
    }
}

std::string resultsBody(const std::vector<std::string>& titles)
{
    {
        std::string out = tableOpen(893) + userCols({30, 105, 65, 65, 57, 57, 97, 50, 68, 105, 117});
        const std::string tr = std::string(" <tr height=17 style='height:12.75pt'>") + kEol;
        const std::string end = std::string(" </tr>") + kEol;
        // As in the register, the first row's fifth cell takes the title, and the second row
        // starts with the group text and ends with the right-aligned period text. Here the rows
        // are twelve cells wide.
        out += tr + cells26(12, 5, "  <td class=xl26>%s</td>") + end;
        out += tr + "  <td class=xl26>%s</td>" + kEol + cells26(10, 0, "") + "  <td class=s4>%s</td>" + kEol + end;
        // A row of empty cells with set pixel widths sits between the period row and the titles.
        out += tr + "  <td height=17 class=xl26></td>" + kEol;
        for (int w : {126, 86, 110, 130, 130, 115, 129, 129, 66, 90, 140})
            out += "  <td class=xl26 width=" + std::to_string(w) + "></td>" + kEol;
        out += end;
        out += titleRow(titlesOr(titles, {"№", "Фамилия", "Имя", "Отчество", "Должность", "Группа", "Табельный номер",
                                          "Режим", "Тема занятия", "Оценка", "Дата", "Примечание"}),
            " <tr height=17 style='height:12.75pt'>");
        out += "%s";
        out += hiddenRowAndClose({{64, 48}, {126, 105}, {86, 65}, {87, 65}, {89, 57}, {89, 57}, {89, 57}, {129, 97},
            {66, 50}, {90, 68}, {140, 105}, {140, 105}, {156, 117}, {76, 57}, {79, 59}});
        return out;
    }
}

// A template cut at its "%s" places: the fixed pieces around the values (one more than the values).
std::vector<std::string> splitTemplate(const std::string& templ)
{
    // Cuts at every "%s" in turn: "a%sb%sc" gives {"a", "b", "c"}, and a template with no "%s"
    // gives one piece, the whole template.
    std::vector<std::string> pieces;
    std::size_t pos = 0;
    for (std::size_t at = templ.find("%s"); at != std::string::npos; at = templ.find("%s", pos)) {
        pieces.push_back(templ.substr(pos, at - pos));
        pos = at + 2;
    }
    pieces.push_back(templ.substr(pos));
    return pieces;
}

// The body's template cut at its last "%s", where the rows go: the part before filled with values.
std::pair<std::string, std::string> bodyAroundRows(const std::string& templ, const std::vector<std::string>& values)
{
    // The last "%s" is taken as the rows' place, so any earlier places are filled from values.
    // With no values, the front part comes back unchanged.
    const std::size_t at = templ.rfind("%s");
    return {fillTemplate(templ.substr(0, at), values), templ.substr(at + 2)};
}

// Plain ASCII: escaping alone makes it file text.
bool isAscii1251Safe(const std::string& text)
{
    // Any byte of 0x80 or above, such as a UTF-8 lead or continuation byte, sends the text through
    // the slower full conversion.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// The file as it is written: a temporary beside the target, written through a buffer, renamed
// over the target when committed and removed otherwise.
class ReportFile {
public:
    explicit ReportFile(const std::filesystem::path& target) : m_target(target)
    {
        std::filesystem::path folder = target.parent_path();
        if (folder.empty())
            folder = ".";
        // The temporary is made in the target's folder, so the final rename stays within one
        // filesystem; mkstemp replaces the six X characters.
        m_tmp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        m_fd = ::mkstemp(m_tmp.data());
        // On failure ok() is false and commit returns -1. Later puts still fill the buffer, but
        // flushing writes none of it and only clears it.
        if (m_fd < 0)
            return;
        // the new file gets the permissions an ordinary create would give
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
        // The extra room lets a buffer near the threshold take one more piece without growing
        // before it is flushed.
        m_buffer.reserve(kBuffer + 4096);
    }
    ~ReportFile()
    {
        // A file that was never committed is removed. commit sets m_fd to -1, so this does nothing
        // after it.
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_tmp.c_str());
        }
    }
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    bool ok() const { return m_fd >= 0 && m_ok; }

    void put(const std::string& text)
    {
        m_buffer += text;
        // The buffer goes to the file once it reaches 1 MiB.
        if (m_buffer.size() >= kBuffer)
            flush();
    }

    // UTF-8 text with &, <, > and " as entities, in 1251 with what 1251 lacks as references.
    void putEscaped(const std::string& text)
    {
        if (!isAscii1251Safe(text)) {
            m_buffer += htmlText(text);
            if (m_buffer.size() >= kBuffer)
                flush();
            return;
        }
        const char* p = text.data();
        const char* const end = p + text.size();
        // Runs of plain bytes are copied with one append each, and an entity is written only for
        // the four special characters.
        while (p < end) {
            const char* run = p;
            while (p < end && *p != '&' && *p != '<' && *p != '>' && *p != '"')
                ++p;
            m_buffer.append(run, static_cast<std::size_t>(p - run));
            if (p == end)
                break;
            switch (*p++) {
            case '&': m_buffer += "&amp;"; break;
            case '<': m_buffer += "&lt;"; break;
            case '>': m_buffer += "&gt;"; break;
            default: m_buffer += "&quot;"; break;
            }
        }
        if (m_buffer.size() >= kBuffer)
            flush();
    }

    // 0 when every byte is in the target's place; -1 otherwise (nothing left behind).
    int commit()
    {
        // The buffer is flushed before closing so that every byte reaches the file. A failed
        // write, a failed close or a failed rename each remove the temporary; the target changes
        // only when the rename succeeds.
        flush();
        if (m_fd < 0)
            return -1;
        const bool written = m_ok;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        if (written && closed && std::rename(m_tmp.c_str(), m_target.c_str()) == 0)
            return 0;
        ::unlink(m_tmp.c_str());
        return -1;
    }

private:
    static constexpr std::size_t kBuffer = 1 << 20;

    void flush()
    {
        std::size_t done = 0;
        // Partial writes loop until the buffer is written, and EINTR retries. Any other error
        // marks the file failed, after which later flushes only discard. The buffer is cleared in
        // every case.
        while (m_ok && m_fd >= 0 && done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                m_ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        m_buffer.clear();
    }

    std::filesystem::path m_target;
    std::string m_tmp;
    int m_fd = -1;
    bool m_ok = true;
    std::string m_buffer;
};

using RowWriter = std::function<void(ReportFile& file, std::size_t index)>;

// The sheet's name and the normal style's, as the file names them.
struct SheetNames {
    // Both are references, so the names must outlive this struct; the callers pass the report's
    // own members.
    const std::string& sheet;
    const std::string& normalStyle;
};

// The document: wrapper, head, the body's part before the rows, the rows one by one, the rest.
int writeDocument(const std::filesystem::path& path, const SheetNames& names, const std::string& extraStyle,
    const std::pair<std::string, std::string>& body, std::size_t count, const RowWriter& writeRow,
    const XlsReport::Progress& progress)
{
    // The wrapper is split once per program run.
    static const std::vector<std::string> wrapper = splitTemplate(wrapperTemplate());
    ReportFile file(path);
    if (!file.ok())
        return -1;
    file.put(wrapper[0]);
    // The head is rebuilt on each call and filled with five values in the order of its places.
    file.put(fillTemplate(headTemplate(extraStyle, names.sheet, names.normalStyle), {"report", "report", "report", "QRX", "2009-09-18T09:46:47"}));
    file.put(wrapper[1]);
    file.put(body.first);
    for (std::size_t i = 0; i < count; ++i) {
        writeRow(file, i);
        // A failed write returns -1 and cancelling returns kCancelled. In both cases the
        // destructor removes the temporary, so the target is not touched.
        if (!file.ok())
            return -1;
        // The progress callback is told the number of rows written so far, i + 1, and a false
        // answer stops the write.
        if (progress && !progress(i + 1))
            return XlsReport::kCancelled;
    }
    file.put(body.second);
    file.put(wrapper[2]);
    return file.commit();
}

// Writes a row of cells through the row template of that many cells.
template <typename Cells>
void putCells(ReportFile& file, const Cells& cells)
{
    // The pieces are made once per Cells type, from the cell count of the first call.
    static const std::vector<std::string> pieces = splitTemplate(rowTemplate(static_cast<int>(std::size(cells))));
    std::size_t i = 0;
    for (const std::string& cell : cells) {
        file.put(pieces[i++]);
        file.putEscaped(cell);
    }
    file.put(pieces[i]);
}

template <typename Row>
RowWriter cellsFrom(const XlsReport::RowSource<Row>& source)
{
    // One Row is reused for every index, held by a shared_ptr so that copies of the writer share
    // it. The source is held by reference and must outlive the writer, which writeDocument uses
    // within the caller's own call.
    auto row = std::make_shared<Row>();
    return [&source, row](ReportFile& file, std::size_t i) {
        source(i, *row);
        putCells(file, row->cells);
    };
}

template <typename Row>
RowWriter cellsFrom(const std::vector<Row>& rows)
{
    // The rows are held by reference and must outlive the writer.
    return [&rows](ReportFile& file, std::size_t i) { putCells(file, rows[i].cells); };
}

// Pixel width of a protocol column from its longest text, as an autofit would make it.
int protocolColumnPx(std::size_t longest)
{
    // Seven pixels per character plus 10, with at least 64 and the length capped at 200: 0
    // characters give 64, 30 give 220, and anything over 200 gives 1410.
    return std::max<int>(64, static_cast<int>(std::min<std::size_t>(longest, 200)) * 7 + 10);
}

} // namespace

// Only the four characters change and every other byte passes as is, so the result is the same for
// 1251 or UTF-8 input.
std::string escapeHtml1251(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Places beyond the values stay as "%s" and values beyond the places are dropped: "x%sy%s" with
// {"1"} gives "x1y%s".
std::string fillTemplate(const std::string& templ, const std::vector<std::string>& values)
{
    std::string out;
    out.reserve(templ.size() + 64);
    std::size_t pos = 0;
    std::size_t next = 0;
    while (next < values.size()) {
        const std::size_t at = templ.find("%s", pos);
        if (at == std::string::npos)
            break;
        out.append(templ, pos, at - pos);
        out += values[next++];
        pos = at + 2;
    }
    out.append(templ, pos, std::string::npos);
    return out;
}

int XlsReport::writeFileReplacing(const std::filesystem::path& path, const std::string& bytes)
{
    // Raw bytes go through the same temporary-and-rename path; if the temporary could not be made,
    // commit returns -1.
    ReportFile file(path);
    file.put(bytes);
    return file.commit();
}

static std::pair<std::string, std::string> registerAround(const XlsReport& report, const std::string& templ)
{
    // Each value is escaped and converted before it is filled in.
    return bodyAroundRows(templ, {htmlText(report.title), htmlText(report.groupText), htmlText(report.periodText)});
}

int XlsReport::writeAnswersReport(const std::filesystem::path& path, std::size_t count,
    const RowSource<CAnswersReportRow>& rows, const Progress& progress)
{
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), bodyAroundRows(answersBody(columnTitles), {}), count, cellsFrom(rows), progress);
}

int XlsReport::writeTrainingRegister(const std::filesystem::path& path, std::size_t count,
    const RowSource<CTrainingRegisterRow>& rows, const Progress& progress)
{
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), registerAround(*this, registerBody(columnTitles, registerCaptions)), count, cellsFrom(rows), progress);
}

int XlsReport::writeResultsList(const std::filesystem::path& path, std::size_t count,
    const RowSource<CResultsListRow>& rows, const Progress& progress)
{
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), registerAround(*this, resultsBody(columnTitles)), count, cellsFrom(rows), progress);
}

// The rows are read twice, once to measure the two columns and once to write them, so the source
// must give the same row for an index both times; the measuring and writing passes share one Row.
int XlsReport::writeProtocol(const std::filesystem::path& path, std::size_t count, const RowSource<CProtocolRow>& rows,
    const Progress& progress)
{
    // the class rule makes every cell text; an inline style would be ignored by some readers
    const std::string textRule = std::string(".txt") + kEol + "\t{mso-style-parent:style0;" + kEol
        + "\tmso-number-format:\"\\@\";}" + kEol;
    CProtocolRow row;
    std::size_t longestCaption = 0, longestValue = 0;
    for (std::size_t i = 0; i < count; ++i) {
        rows(i, row);
        longestCaption = std::max(longestCaption, utf8Length(row.caption));
        longestValue = std::max(longestValue, utf8Length(row.value));
    }
    const int captionPx = protocolColumnPx(longestCaption);
    const int valuePx = protocolColumnPx(longestValue);
    // Points are pixels times 3/4: 64 + 220 = 284 px gives 213 pt.
    std::string head = tableOpen((captionPx + valuePx) * 3 / 4);
    for (int px : {captionPx, valuePx})
        head += " <col width=" + std::to_string(px) + " style='mso-width-source:userset;width:" + std::to_string(px * 3 / 4)
            + "pt'>" + kEol;
    static const std::vector<std::string> pieces = splitTemplate(std::string(" <tr height=17 style='height:12.75pt'>") + kEol
        + "  <td class=txt>%s</td>" + kEol + "  <td class=txt>%s</td>" + kEol + " </tr>" + kEol);
    const RowWriter writeRow = [&](ReportFile& file, std::size_t i) {
        rows(i, row);
        file.put(pieces[0]);
        file.putEscaped(row.caption);
        file.put(pieces[1]);
        file.putEscaped(row.value);
        file.put(pieces[2]);
    };
    // The protocol body has no place before its rows, so the front piece is the table head and the
    // rest only closes the table and body.
    return writeDocument(path, {sheetName, normalStyleName}, textRule, {head, std::string("</table>") + kEol + kEol + "</body>"}, count, writeRow, progress);
}

int XlsReport::saveAnswersReport(std::filesystem::path path, const std::vector<CAnswersReportRow>& list)
{
    // With no progress callback this write cannot be cancelled; it ends with 0 or -1.
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), bodyAroundRows(answersBody(columnTitles), {}), list.size(), cellsFrom(list), {});
}

int XlsReport::saveTrainingRegister(std::filesystem::path path, const std::vector<CTrainingRegisterRow>& list)
{
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), registerAround(*this, registerBody(columnTitles, registerCaptions)), list.size(), cellsFrom(list), {});
}

int XlsReport::saveResultsList(std::filesystem::path path, const std::vector<CResultsListRow>& list)
{
    return writeDocument(path, {sheetName, normalStyleName}, std::string(), registerAround(*this, resultsBody(columnTitles)), list.size(), cellsFrom(list), {});
}

int XlsReport::saveProtocol(std::filesystem::path path, const std::vector<CProtocolRow>& list)
{
    // Each index copies its row from the list into the shared row that writeProtocol passes in.
    return writeProtocol(path, list.size(), [&list](std::size_t i, CProtocolRow& row) { row = list[i]; });
}
