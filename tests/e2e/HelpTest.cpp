// SPDX-License-Identifier: GPL-2.0-or-later
// Each program's --help is its man page as plain text, made at build time by
// tamo-helpgen: the built programs print every section and every tag of their
// page, the pages read cleanly in man, and the generator lays a page out as a
// reader of --help expects and refuses what it does not know.
#include <gtest/gtest.h>

#include <sstream>

#include "support/Process.h"
#include "support/TempDir.h"

namespace tamo::testing {
namespace {

const fs::path kBuildDir = kBinDir.parent_path();
// Built from kBuildDir, so it has to stay below it: constants in one file are initialised in the
// order they are written.
const fs::path kHelpgen = kBuildDir / "tools" / "tamo-helpgen";

struct Page {
    const char* program;
    const char* page;
};
// The first two tests loop over this table, so a row added here gets both the --help comparison
// and the man check. The page name is looked up under packaging in the build directory.
const Page kPages[] = {
    {"tamo", "tamo.1"}, {"tamo-gsl", "tamo-gsl.1"}, {"tamo-specimen", "tamo-specimen.1"}};

// A request line's text as man shows it, read plainly: the request's name and
// the quotes dropped, the escapes the pages use resolved.
std::string plain(const std::string& line) {
    std::string text = line;
    if (text.starts_with(".")) {
        const size_t space = text.find(' ');
        text = space == std::string::npos ? "" : text.substr(space + 1);
    }
    std::string out;
    // Quotes vanish and runs of spaces shrink to one, which makes a font macro's arguments read as
    // joined text. For example, `.BI \-\-name " N"` gives `--name N`: the space before the quote
    // is kept, the one after it is dropped because out already ends in a space.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\-") == 0) {
            out += '-';
            ++i;
        } else if (text.compare(i, 4, "\\(dq") == 0) {
            out += '"';
            // The loop's own ++i takes the fourth character of the escape.
            i += 3;
        } else if (text[i] != '"' && !(text[i] == ' ' && (out.empty() || out.back() == ' '))) {
            out += text[i];
        }
    }
    return out;
}

// The page's section titles and the tags of its tagged paragraphs.
void readPage(const fs::path& file, std::vector<std::string>& sections,
              std::vector<std::string>& tags) {
    std::istringstream lines(readFile(file));
    std::string line;
    bool tagNext = false;
    while (std::getline(lines, line)) {
        // Tested before tagNext is updated, so the line after .TP is taken as the tag. In the
        // other order .TP itself would be pushed.
        if (tagNext) tags.push_back(plain(line));
        tagNext = line == ".TP";
        if (line.starts_with(".SH ")) sections.push_back(plain(line));
    }
}

TEST(Help, EachProgramPrintsEverySectionAndTagOfItsManPage) {
    for (const Page& p : kPages) {
        SCOPED_TRACE(p.program);
        const RunResult help = runProcess({(kBinDir / p.program).string(), "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        std::vector<std::string> sections, tags;
        readPage(kBuildDir / "packaging" / p.page, sections, tags);
        // Without this floor a page that yielded no tags would pass, since the loops below would
        // have nothing to check.
        ASSERT_GT(tags.size(), 3u);
        EXPECT_TRUE(help.out.starts_with(std::string("Usage: ") + p.program)) << help.out;
        for (const std::string& title : sections) {
            // These four have no heading to look for: the synopsis turns into the Usage lines, the
            // description follows without a title, and the other two are left out of the help.
            if (title == "NAME" || title == "SEE ALSO" || title == "SYNOPSIS" ||
                title == "DESCRIPTION")
                continue;
            // Man titles are in capitals, help headings only start with one: EXIT STATUS is
            // searched for as "Exit status:" on a line of its own.
            std::string heading = title.substr(0, 1);
            for (char c : title.substr(1))
                heading += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_NE(help.out.find("\n" + heading + ":\n"), std::string::npos) << title;
        }
        for (const std::string& tag : tags)
            EXPECT_NE(help.out.find("\n  " + tag), std::string::npos) << tag << "\n" << help.out;
        // Nothing of troff is left, and every line fits a terminal.
        std::istringstream lines(help.out);
        std::string line;
        while (std::getline(lines, line)) {
            // The length is counted in bytes, so a character outside ASCII weighs more than the
            // one column it takes.
            EXPECT_LE(line.size(), 79u) << line;
            EXPECT_FALSE(line.starts_with(".")) << line;
            for (const char* troff : {"\\-", "\\f", "\\(", "\\&"})
                EXPECT_EQ(line.find(troff), std::string::npos) << line;
        }
    }
}

TEST(Help, TheManPagesReadWithoutWarnings) {
    if (!commandExists("man")) GTEST_SKIP() << "man is missing";
    for (const Page& p : kPages) {
        RunOptions options;
        options.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}};
        const RunResult r = runProcess(
            {"man", "--warnings", "-l", (kBuildDir / "packaging" / p.page).string()}, options);
        EXPECT_EQ(r.status, 0) << p.page;
        // Formatter warnings go to stderr and need not change the exit status, so this check is
        // the one that catches them.
        EXPECT_EQ(r.err, "") << p.page;
        EXPECT_NE(r.out.find("SYNOPSIS"), std::string::npos) << p.page;
    }
}

TEST(Help, TheGeneratorLaysOutAPageAsPlainText) {
    TempDir work;
    // The sample packs in one case of each layout rule: alternating fonts that join without
    // spaces, .br between two usage lines, `\&` shielding leading dots from being read as a
    // request, a short and an overlong tag, and unfilled text whose spacing must survive.
    work.write("t.1", R"(.TH T 1
.SH NAME
t \- left out
.SH SYNOPSIS
.B t
.RI [ options ]
.br
.B t list
.I FILE
\&...
.SH DESCRIPTION
.B t
does \fIthings\fR \(em many\-fold,
at 640\(mu480.
.TP
.BI \-\-name " N"
a tag beside its text, long enough to be wrapped onto a second line that starts under the first
.TP
.B \-\-a\-tag\-far\-too\-long\-to\-stand\-beside
its text below
.PP
.nf
  kept   as  it is
.fi
.SH EXIT STATUS
0, or
.B tamo\ \-\-help
.SH SEE ALSO
.BR other (1)
)");
    const RunResult r = runProcess(
        {kHelpgen.string(), (work.path() / "t.1").string(), (work.path() / "t.h").string(), "kT"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The header holds the text as one string literal, line by line.
    const std::string header = readFile(work.path() / "t.h");
    EXPECT_NE(header.find("inline constexpr char kT[] =\n"), std::string::npos) << header;
    std::string text;
    // Each piece starts after four spaces and a quote, hence at + 5, and runs to the quote that
    // ends its line. Escapes stay undecoded, which is why the expected text spells a line end as a
    // backslash and an n.
    for (size_t at = header.find("    \""); at != std::string::npos;
         at = header.find("    \"", at + 1)) {
        const size_t end = header.find("\"\n", at);
        text += header.substr(at + 5, end - at - 5);
    }
    // The first --name line is exactly 79 characters, 12 up to the text and 67 of text, so the
    // next word has to wrap. Continuations start at column 12, and so does the text of the tag too
    // long to share its line.
    EXPECT_EQ(text,
              "Usage: t [options]\\n"
              "       t list FILE ...\\n"
              "\\n"
              "t does things -- many-fold, at 640x480.\\n"
              "\\n"
              "  --name N  a tag beside its text, long enough to be wrapped onto a second line\\n"
              "            that starts under the first\\n"
              "  --a-tag-far-too-long-to-stand-beside\\n"
              "            its text below\\n"
              "\\n"
              "  kept   as  it is\\n"
              "\\n"
              "Exit status:\\n"
              "0, or tamo --help\\n");
}

TEST(Help, TheGeneratorRefusesWhatItDoesNotKnow) {
    TempDir work;
    // The line numbers expected in the messages count from 1 and include the .TH line: in the
    // first case .RS is the fifth line.
    const struct {
        const char* page;
        const char* says;
    } cases[] = {
        {".TH T 1\n.SH NAME\nt\n.SH OPTIONS\n.RS\nindented\n", "line 5: unknown request .RS"},
        {".TH T 1\n.SH OPTIONS\na \\(co b\n", "line 3: unknown character \\(co"},
        {".TH T 1\n.SH OPTIONS\na \\k b\n", "line 3: unknown escape \\k"},
        {"text first\n", "line 1: text before the first section"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        work.write("bad.1", c.page);
        const RunResult r = runProcess({kHelpgen.string(), (work.path() / "bad.1").string(),
                                        (work.path() / "bad.h").string(), "kBad"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refused page must leave no header behind. The cases share one directory, so a header
        // written by one would also fail those after it.
        EXPECT_FALSE(fs::exists(work.path() / "bad.h"));
    }
}

}  // namespace
}  // namespace tamo::testing
