// Reading the language description file into the function tree.
#include "tools/VelSyntaxTree.h"

namespace {

// A function's caption: its entry text up to the first tab, blank or "(".
QString FunctionCaption(const QString& text) {
    // Example: "Left(s, n)" gives "Left". A text with no tab, blank or "(" is returned whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('(')) return text.left(i);
    }
    return text;
}

}  // namespace

// "@=" lines are entries, and the third character gives the kind. "/" opens a top-level group, "+"
// adds a child of the current entry, "." adds a sibling and "-" goes one level up. Other non-empty
// lines are added to the current entry's help, joined by CR LF; empty lines are dropped.
TVelSyntaxTree TVelSyntaxTree::Parse(const QStringList& lines) {
    TVelSyntaxTree t;
    qsizetype i = 0;
    while (i < lines.size() && lines[i].startsWith(QLatin1Char('#'))) ++i;
    // If the file holds only comments, i passes the end and the loop never runs.
    ++i;  // the first line after the comments is no entry either (the file's version line)

    int current = -1;
    QString help;
    bool collecting = false;
    // Help is stored only when it is not empty, so an entry without help keeps HelpIndex -1. flush
    // runs before each new entry and once at the end, so the text goes to the entry it followed.
    auto flush = [&] {
        if (help.isEmpty()) return;
        t.Help.append(help);
        if (current >= 0) t.Nodes[current].HelpIndex = static_cast<int>(t.Help.size()) - 1;
        help.clear();
    };
    auto add = [&t](const QString& caption, int parent) {
        const int n = static_cast<int>(t.Nodes.size());
        t.Nodes.push_back({caption, parent, -1, {}});
        (parent >= 0 ? t.Nodes[parent].Children : t.Roots).push_back(n);
        return n;
    };

    for (; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (!line.startsWith(QLatin1String("@="))) {
            if (!line.isEmpty() && collecting) help += help.isEmpty() ? line : QStringLiteral("\r\n") + line;
            continue;
        }
        // A line that is exactly "@=" has a null kind, so it is dropped as unknown.
        const QChar kind = line.size() > 2 ? line[2] : QChar();
        const QString text = line.mid(3);
        if (kind == QLatin1Char('/')) {
            flush();
            current = add(text, -1);
            // Groups collect no help, so lines under a group heading are ignored until its first
            // entry.
            collecting = false;
            continue;
        }
        bool known = true;
        int parent = -1;
        if (kind == QLatin1Char('+')) {
            parent = current;
        } else if (kind == QLatin1Char('.')) {
            known = current >= 0;
            // A "." after a top-level node has parent -1, so the new node becomes top-level too.
            if (known) parent = t.Nodes[current].Parent;
        } else if (kind == QLatin1Char('-')) {
            known = current >= 0 && t.Nodes[current].Parent >= 0;
            // The grandparent may be -1, in which case the entry becomes a top-level node.
            if (known) parent = t.Nodes[t.Nodes[current].Parent].Parent;
        } else {
            known = false;
        }
        if (!known) continue;  // the lines after it still belong to the current entry
        flush();
        current = add(FunctionCaption(text), parent);
        // Help starts with the full entry text. For example, "@=+Left(s, n)" followed by
        // "Returns…" gives the help "Left(s, n)\r\nReturns…".
        help = text;
        collecting = true;
    }
    flush();
    return t;
}

int TVelSyntaxTree::Level(int node) const {
    int level = 0;
    // Counts parent links. For example, the child of a group is at level 1 and its child at level
    // 2.
    for (int p = Nodes[node].Parent; p >= 0; p = Nodes[p].Parent) ++level;
    return level;
}

QString TVelSyntaxTree::InsertText(int node) const {
    if (node < 0 || node >= static_cast<int>(Nodes.size()) || !Nodes[node].Children.empty()) return {};
    const int level = Level(node);
    if (level == 0) return {};
    if (level == 1) return Nodes[node].Caption + QLatin1Char('(');
    QStringList quoted;
    int n = node;
    // Climbs until n is the level-1 ancestor, quoting each caption below it. For leaf B in G > F >
    // A > B, this quotes B, then A, and stops at F, giving "F('A', 'B') ".
    for (; Nodes[n].Parent >= 0 && Nodes[Nodes[n].Parent].Parent >= 0; n = Nodes[n].Parent)
        quoted.prepend(QLatin1Char('\'') + Nodes[n].Caption + QLatin1Char('\''));
    return Nodes[n].Caption + QLatin1Char('(') + quoted.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

QString TVelSyntaxTree::HelpPage(int node) const {
    if (node < 0 || node >= static_cast<int>(Nodes.size())) return {};
    const TVelSyntaxNode& n = Nodes[node];
    // Top-level groups get no page, even when they have help.
    if (n.Parent < 0 || n.HelpIndex < 0) return {};
    return n.Caption + QStringLiteral("\r\n\r\n") + Help[n.HelpIndex];
}
