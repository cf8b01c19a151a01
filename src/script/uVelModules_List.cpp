// List built-ins: text lists held in the object registry through «$list» handles.
#include <algorithm>

#include "document/TextFile.h"
#include "script/VelArith.h"
#include "script/uVelModules_Impl.h"

// Splitting is left to SplitSourceLines, so loaded text is cut at the same breaks a text list
// uses.
QStringList VelTextToLines(const QString& text) { return SplitSourceLines(text); }

// An empty list gives the empty text, and ["a", ""] gives "a\r\n\r\n".
QString VelLinesToText(const QStringList& lines) {
    QString out;
    for (const QString& l : lines) out += l + QStringLiteral("\r\n");
    return out;
}

namespace {

TVelList* ListArg(const TVelInternalModule& m, int i = 1) {
    return m.ArgCount() >= i ? VelObjects::GetList(m.GetArg(i)) : nullptr;
}

// A line index that must read as an integer; false otherwise.
bool IndexArg(const TVelInternalModule& m, int i, int32_t& v) { return m.GetArgToInt(i, v); }

}  // namespace

// Only checks that the handle exists in the object registry, whatever kind of object it names.
VEL_BUILTIN(VelListValid) { r = BoolText(m.ArgCount() >= 1 && VelObjects::ObjectExists(m.GetArg(1))); }

VEL_BUILTIN(VelListCreate) {
    Q_UNUSED(m);
    r = VelObjects::ObjectCreate(QStringLiteral("$list"), std::make_unique<TVelList>());
}

VEL_BUILTIN(VelListClose) { r = BoolText(m.ArgCount() >= 1 && VelObjects::ObjectFree(m.GetArg(1))); }

VEL_BUILTIN(VelListClear) {
    TVelList* l = ListArg(m);
    if (l) l->Lines.clear();
    r = BoolText(l != nullptr);
}

// The count is checked before the list is replaced, so the list is assigned only after that check.
VEL_BUILTIN(VelListLoadFile) {
    TVelList* l = ListArg(m);
    const QString file = m.GetArg(2);
    if (!l || !FileExists(file)) {
        r = BoolText(false);
        return;
    }
    QStringList lines = VelTextToLines(ReadTextFile(file));
    m.Script().CheckListCount(lines.size());
    l->Lines = std::move(lines);
    r = BoolText(true);
}

VEL_BUILTIN(VelListLoadStr) {
    TVelList* l = ListArg(m);
    if (!l || m.ArgCount() < 2) {
        r = BoolText(false);
        return;
    }
    const QString text = m.GetArg(2), sep = m.GetArg(3);
    QStringList lines;
    if (sep.isEmpty()) {
        lines = VelTextToLines(text);
    } else {
        // Each separator ends a piece, and a trailing rest is added only when it is non-empty. For
        // example, "a,b," with "," gives "a" and "b", while "a,,b" gives "a", "" and "b".
        qsizetype last = 0;
        for (;;) {
            const qsizetype at = text.indexOf(sep, last);
            if (at < 0) break;
            lines.append(text.mid(last, at - last));
            last = at + sep.size();
        }
        if (last < text.size()) lines.append(text.mid(last));
    }
    m.Script().CheckListCount(lines.size());
    l->Lines = std::move(lines);
}

// The copy gets its own «$list» handle, and later changes to either list do not reach the other.
VEL_BUILTIN(VelListDup) {
    TVelList* l = ListArg(m);
    if (!l) return;
    auto copy = std::make_unique<TVelList>();
    copy->Lines = l->Lines;
    r = VelObjects::ObjectCreate(QStringLiteral("$list"), std::move(copy));
}

VEL_BUILTIN(VelListAddList) {
    TVelList* a = ListArg(m, 1);
    TVelList* b = ListArg(m, 2);
    if (!a || !b) {
        r = BoolText(false);
        return;
    }
    // The combined size is checked before anything is appended.
    m.Script().CheckListCount(a->Lines.size() + b->Lines.size());
    a->Lines += QStringList(b->Lines);  // a copy, so a list can be added to itself
    r = BoolText(true);
}

VEL_BUILTIN(VelListCount) {
    TVelList* l = ListArg(m);
    // -1 marks an unknown list, so it cannot be mistaken for an empty list's 0.
    r = QString::number(l ? l->Lines.size() : -1);
}

VEL_BUILTIN(VelListGet) {
    TVelList* l = ListArg(m);
    int32_t i;
    // A non-integer or out-of-range index leaves r as it was.
    if (l && IndexArg(m, 2, i) && i >= 0 && i < l->Lines.size()) r = l->Lines[i];
}

VEL_BUILTIN(VelListSet) {
    TVelList* l = ListArg(m);
    int32_t i;
    const bool ok = l && IndexArg(m, 2, i) && i >= 0 && i < l->Lines.size();
    if (ok) l->Lines[i] = m.GetArg(3);
    r = BoolText(ok);
}

VEL_BUILTIN(VelListAdd) {
    TVelList* l = ListArg(m);
    if (!l) {
        r = QStringLiteral("-1");
        return;
    }
    // The index of the new line is returned, so a list of 3 lines gives "3".
    m.Script().CheckListCount(l->Lines.size() + 1);
    l->Lines.append(m.GetArg(2));
    r = QString::number(l->Lines.size() - 1);
}

VEL_BUILTIN(VelListInsert) {
    TVelList* l = ListArg(m);
    if (!l) {
        r = QStringLiteral("-1");
        return;
    }
    int32_t i;
    // The index may equal the size, which appends: with 3 lines, 3 inserts at the end.
    const bool ok = IndexArg(m, 2, i) && i >= 0 && i <= l->Lines.size();
    if (ok) {
        m.Script().CheckListCount(l->Lines.size() + 1);
        l->Lines.insert(i, m.GetArg(3));
    }
    r = BoolText(ok);
}

VEL_BUILTIN(VelListDelete) {
    TVelList* l = ListArg(m);
    // An unknown list gives "-1", while a bad index gives the false text.
    if (!l) {
        r = QStringLiteral("-1");
        return;
    }
    int32_t i;
    const bool ok = IndexArg(m, 2, i) && i >= 0 && i < l->Lines.size();
    if (ok) l->Lines.removeAt(i);
    r = BoolText(ok);
}

VEL_BUILTIN(VelListJoin) {
    TVelList* l = ListArg(m);
    if (!l) return;
    // Unlike VelLinesToText, join puts no separator after the last line.
    const QString sep = m.ArgCount() >= 2 ? m.GetArg(2) : QStringLiteral("\r\n");
    qsizetype total = 0;
    // One separator too many is counted, so the bound is checked before the joined text is built.
    for (const QString& s : l->Lines) total += s.size() + sep.size();
    m.Script().CheckTextLength(total);
    r = l->Lines.join(sep);
}

VEL_BUILTIN(VelListSort) {
    TVelList* l = ListArg(m);
    if (!l) {
        r = BoolText(false);
        return;
    }
    // A true second argument picks CompareTextAscii; otherwise comparison is case-sensitive, and
    // stable_sort keeps equal lines in their order.
    if (m.GetArgToBool(2))
        std::stable_sort(l->Lines.begin(), l->Lines.end(),
                         [](const QString& a, const QString& b) { return CompareTextAscii(a, b) < 0; });
    else
        std::stable_sort(l->Lines.begin(), l->Lines.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseSensitive) < 0; });
    r = BoolText(true);
}
