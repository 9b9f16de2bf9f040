// SPDX-License-Identifier: GPL-2.0-or-later
// Turns a man page into the --help text of its program, so that the two are
// one text: every section but NAME and SEE ALSO, as plain text 79 columns wide.
// Usage: tamo-helpgen PAGE OUT.h NAME
//   OUT.h  a header holding `inline constexpr char NAME[]`, the text
// Only the requests and escapes the pages use are known; any other stops the
// build, so a page cannot say something its --help leaves out.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr size_t kWidth = 79;
constexpr size_t kTagIndent = 2;
constexpr size_t kLongestSideTag = 22;  // a longer tag stands on a line of its own
constexpr size_t kNarrowestTag = 8;     // the room for tags where none fits beside its text
// A space that no line break may take (troff's "\ "), until the text is laid out.
constexpr char kFixedSpace = '\x01';

struct Failure : std::runtime_error {
    Failure(int line, const std::string& what)
        : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// The text a troff line stands for, its escapes resolved.
std::string unescape(const std::string& text, int line) {
    static const std::pair<const char*, const char*> kNamed[] = {
        {"mu", "x"},  {"em", "--"}, {"en", "-"}, {"aq", "'"}, {"dq", "\""}, {"lq", "\""},
        {"rq", "\""}, {"ti", "~"},  {"ha", "^"}, {"bu", "*"}, {"at", "@"}};
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) throw Failure(line, "a backslash ends the line");
        const char c = text[i];
        if (c == '-' || c == 'e' || c == '\\') {
            out += c == '-' ? '-' : '\\';
        } else if (c == '&' || c == '%' || c == ':') {
            // Zero-width marks: nothing in plain text.
        } else if (c == ' ') {
            out += kFixedSpace;
        } else if (c == 'f') {
            // A change of font shows nothing in plain text.
            if (i + 1 < text.size() && text[i + 1] == '(') {
                i += 3;
            } else {
                ++i;
            }
        } else if (c == '(' && i + 2 < text.size()) {
            const std::string name = text.substr(i + 1, 2);
            bool known = false;
            for (const auto& [troff, plain] : kNamed)
                if (name == troff) {
                    out += plain;
                    known = true;
                }
            if (!known) throw Failure(line, "unknown character \\(" + name);
            i += 2;
        } else {
            throw Failure(line, std::string("unknown escape \\") + c);
        }
    }
    return out;
}

// A request's arguments: words, or "quoted text" kept whole.
std::vector<std::string> arguments(const std::string& rest) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        if (i == rest.size()) break;
        std::string arg;
        if (rest[i] == '"') {
            for (++i; i < rest.size() && rest[i] != '"'; ++i) arg += rest[i];
            ++i;
        } else {
            for (; i < rest.size() && rest[i] != ' '; ++i) arg += rest[i];
        }
        args.push_back(arg);
    }
    return args;
}

// "KEYS AND CLICKS" as a heading of the help: "Keys and clicks:".
std::string heading(const std::string& title) {
    std::string out = title;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    return out + ":";
}

// The help as it is laid out, block by block.
class Layout {
public:
    void section(const std::string& title) {
        flush();
        tagWidth_ = 0;
        pendingHeading_ = title;
    }
    // A tag of a tagged paragraph; `widest` is the widest side tag of its section.
    void tag(const std::string& text, size_t widest) {
        flush();
        // A list of tags stands apart from the paragraph before it.
        if (tagWidth_ == 0) blankBefore_ = true;
        tagWidth_ = std::max<size_t>(widest, 1);
        tag_ = text;
    }
    void paragraph() {
        flush();
        tagWidth_ = 0;
        blankBefore_ = true;
    }
    void words(const std::string& text) {
        if (!noFill_) {
            std::istringstream in(text);
            std::string word;
            while (in >> word) words_.push_back(word);
            return;
        }
        startBlock();
        emit(std::string(indent(), ' ') + text);
    }
    void lineBreak() { flush(); }
    void fill(bool on) {
        flush();
        noFill_ = !on;
    }
    std::string text() {
        flush();
        std::string out;
        for (const std::string& line : lines_) {
            std::string shown = line;
            for (char& c : shown)
                if (c == kFixedSpace) c = ' ';
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            out += shown + "\n";
        }
        return out;
    }

private:
    size_t indent() const {
        return tagWidth_ ? kTagIndent + std::max(tagWidth_, kNarrowestTag) + 2 : 0;
    }
    void startBlock() {
        if (!pendingHeading_.empty()) {
            if (!lines_.empty()) lines_.emplace_back();
            if (pendingHeading_ != "DESCRIPTION") lines_.push_back(heading(pendingHeading_));
            pendingHeading_.clear();
            blankBefore_ = false;
        }
        if (blankBefore_ && !lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
        blankBefore_ = false;
    }
    void emit(const std::string& line) { lines_.push_back(line); }
    // Lays out the words gathered so far.
    void flush() {
        if (words_.empty() && tag_.empty()) return;
        startBlock();
        const size_t at = indent();
        std::string line;
        if (!tag_.empty()) {
            line = std::string(kTagIndent, ' ') + tag_;
            if (tag_.size() > tagWidth_ || words_.empty()) {
                emit(line);
                line.clear();
            } else {
                line += std::string(at - line.size(), ' ');
            }
            tag_.clear();
        }
        for (const std::string& word : words_) {
            if (line.empty()) {
                line = std::string(at, ' ') + word;
            } else if (line.size() == at) {
                line += word;
            } else if (line.size() + 1 + word.size() <= kWidth) {
                line += " " + word;
            } else {
                emit(line);
                line = std::string(at, ' ') + word;
            }
        }
        if (!line.empty()) emit(line);
        words_.clear();
    }

    std::vector<std::string> lines_;
    std::vector<std::string> words_;
    std::string tag_, pendingHeading_;
    size_t tagWidth_ = 0;
    bool noFill_ = false, blankBefore_ = false;
};

struct Line {
    int number;
    std::string text;
};

bool isRequest(const std::string& text) {
    return !text.empty() && (text[0] == '.' || text[0] == '\'');
}
std::string requestName(const std::string& text) {
    const size_t end = text.find(' ');
    return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}
std::string requestRest(const std::string& text) {
    const size_t end = text.find(' ');
    return end == std::string::npos ? "" : text.substr(end + 1);
}

// A font request's text: .B and .I join their words with spaces, .BR, .IR and
// the like alternate fonts with nothing between.
std::string fontText(const std::string& name, const std::string& rest, int number) {
    const std::vector<std::string> args = arguments(rest);
    std::string joined;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && name.size() == 1) joined += ' ';
        joined += args[i];
    }
    return unescape(joined, number);
}
bool isFontRequest(const std::string& name) {
    for (const char* font : {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB"})
        if (name == font) return true;
    return false;
}

// The text of the line after a .TP: the tag.
std::string lineText(const Line& line) {
    if (!isRequest(line.text)) return unescape(line.text, line.number);
    const std::string name = requestName(line.text);
    if (!isFontRequest(name)) throw Failure(line.number, "a tag must be text or a font request");
    return fontText(name, requestRest(line.text), line.number);
}

std::string render(const std::vector<Line>& page) {
    // The widest tag that fits beside its text, section by section.
    std::vector<size_t> widest(page.size(), 0);
    size_t sectionStart = 0, width = 0;
    for (size_t i = 0; i <= page.size(); ++i) {
        if (i == page.size() || (isRequest(page[i].text) && requestName(page[i].text) == "SH")) {
            for (size_t j = sectionStart; j < i; ++j) widest[j] = width;
            sectionStart = i;
            width = 0;
        } else if (requestName(page[i].text) == "TP" && i + 1 < page.size()) {
            const size_t size = lineText(page[i + 1]).size();
            if (size <= kLongestSideTag && size > width) width = size;
        }
    }

    Layout layout;
    std::string usage;
    enum class Part { Before, Skipped, Synopsis, Shown } part = Part::Before;
    std::vector<std::string> synopsis(1);
    for (size_t i = 0; i < page.size(); ++i) {
        const Line& line = page[i];
        if (line.text.starts_with(".\\\"") || line.text.starts_with("'\\\"")) continue;
        if (!isRequest(line.text)) {
            if (part == Part::Synopsis) {
                synopsis.back() += " " + unescape(line.text, line.number);
            } else if (part == Part::Shown) {
                layout.words(unescape(line.text, line.number));
            } else if (part == Part::Before) {
                throw Failure(line.number, "text before the first section");
            }
            continue;
        }
        const std::string name = requestName(line.text);
        const std::string rest = requestRest(line.text);
        if (name == "TH") continue;
        if (name == "SH") {
            std::string title;
            for (const std::string& word : arguments(rest))
                title += (title.empty() ? "" : " ") + word;
            part = title == "NAME" || title == "SEE ALSO" ? Part::Skipped
                   : title == "SYNOPSIS"                  ? Part::Synopsis
                                                          : Part::Shown;
            if (part == Part::Shown) layout.section(title);
            continue;
        }
        if (part == Part::Skipped) continue;
        if (part == Part::Before) throw Failure(line.number, "a request before the first section");
        if (isFontRequest(name)) {
            const std::string text = fontText(name, rest, line.number);
            if (part == Part::Synopsis) {
                synopsis.back() += " " + text;
            } else {
                layout.words(text);
            }
        } else if (name == "br") {
            if (part == Part::Synopsis) {
                synopsis.emplace_back();
            } else {
                layout.lineBreak();
            }
        } else if (part == Part::Synopsis) {
            throw Failure(line.number, "only text, fonts and .br in the synopsis");
        } else if (name == "TP") {
            if (i + 1 == page.size()) throw Failure(line.number, ".TP without a tag");
            ++i;
            layout.tag(lineText(page[i]), widest[i]);
        } else if (name == "PP" || name == "LP" || name == "P") {
            layout.paragraph();
        } else if (name == "nf" || name == "EX") {
            layout.fill(false);
        } else if (name == "fi" || name == "EE") {
            layout.fill(true);
        } else {
            throw Failure(line.number, "unknown request ." + name);
        }
    }
    std::string out;
    for (size_t i = 0; i < synopsis.size(); ++i) {
        std::string words;
        std::istringstream in(synopsis[i]);
        std::string word;
        while (in >> word) words += (words.empty() ? "" : " ") + word;
        if (words.empty()) continue;
        out += (out.empty() ? "Usage: " : "       ") + words + "\n";
    }
    for (char& c : out)
        if (c == kFixedSpace) c = ' ';
    return out + "\n" + layout.text();
}

// The text as a C++ string literal, one source line for each of its lines.
std::string literal(const std::string& text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size() - 1;
        out += "    \"";
        for (size_t i = start; i <= end; ++i) {
            const char c = text[i];
            if (c == '"' || c == '\\') {
                out += '\\';
                out += c;
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        out += "\"\n";
        start = end + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tamo-helpgen PAGE OUT.h NAME\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error("cannot read the page");
        std::vector<Line> page;
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) page.push_back({number, text});
        const std::string help = render(page);
        std::ofstream out(argv[2], std::ios::trunc);
        out << "// Made by tamo-helpgen from " << argv[1] << ": edit the page, not this.\n"
            << "#pragma once\n\ninline constexpr char " << argv[3] << "[] =\n"
            << literal(help) << "    ;\n";
        if (!out.flush()) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tamo-helpgen: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
