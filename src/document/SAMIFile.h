// TSAMIFile: a SAMI document in memory (header, style sheet, languages, body nodes, tail).
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/SAMIStyle.h"
#include "document/StrList.h"
#include "document/TextFile.h"

class IStrGrid;
class ISAMIEditor;
class TSAMIFile;

// Load options: a set of these bits held in one byte.
enum TSMILoadOption : uint8_t { loNone = 1, loBR = 2, loNL = 4, loLineSAMI = 8 };
using TSMILoadOptions = uint8_t;

// Language masks: bit i for the i-th language class; every language; an undeclared class.
constexpr int32_t LANG_ALL = 1023;
constexpr int32_t LANG_UNDECLARED = 1024;

enum class TSMINodeType : uint8_t { TYPE_SYNC = 0, TYPE_COMMENT = 1, TYPE_PARM = 2, TYPE_RAWTEXT = 3 };

// A body node. A sync node owns the chain of its paragraphs (SubNode -> SubNode ...); EndNode is the
// last of that chain, or the node itself when it has none.
class TSAMINode {
public:
    TSAMINode() = default;  // an empty raw text node, line 0
    // Inline: a loader makes hundreds of thousands in a row.
    TSAMINode(TSMINodeType aType, int aLine, const QString& aText) : cType(aType), itLine(aLine), sText(aText) {}
    TSAMINode(TSMINodeType, int aLine) : itLine(aLine) {}  // an empty raw text node whatever the type says
    // A paragraph with class and ID and empty text.
    static TSAMINode* NewParagraph(const QString& aClass, int aLine, const QString& aID);
    static TSAMINode* NewSync(int32_t aSync, int aLine);
    ~TSAMINode();
    TSAMINode(const TSAMINode&) = delete;
    TSAMINode& operator=(const TSAMINode&) = delete;
    // Nodes come from a shared pool of fixed-size blocks: a large document has hundreds of thousands.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Construction in a block from TSAMINodeBatch (freed with delete like any node).
    static void* operator new(std::size_t, void* block) noexcept { return block; }
    static void operator delete(void* p, void* block) noexcept;

    bool IsSync() const { return cType == TSMINodeType::TYPE_SYNC; }
    QString GetTagText() const;
    void AddSubNode(TSAMINode* node) {  // takes ownership
        EndNode->SubNode = node;
        EndNode = node;
    }
    void ChangeSync(int32_t sync);
    bool HaveSubNode(int32_t iClass, bool noNBSP) const;
    bool GetSubNode(int32_t iClass, TSAMINode*& findNode, bool noNBSP) const;
    // Unlinks and frees the paragraph; false when this is not a sync node or it is not in the chain.
    bool DeleteSubNode(TSAMINode* deleted);
    int SubNodeCount() const;

    // The small fields first, packed: a large document has hundreds of thousands of nodes.
    TSMINodeType cType = TSMINodeType::TYPE_RAWTEXT;
    bool bIsnbsp = false;  // clearing paragraph; on a sync: one of its paragraphs is
    int itLine = 0;        // 1-based text line where the node begins
    int32_t iHasLang = 0;  // language mask; on a sync the union of its paragraphs'
    int32_t iSync = 0;     // start time in ms
    QString sText;         // paragraph content after its tag, comment tag, raw text; empty for syncs
    QString sClass;
    QString sID;
    TSAMINode* SubNode = nullptr;
    TSAMINode* EndNode = this;
};

// Node blocks taken from the shared pool a few hundred at a time, for code that makes many nodes in a
// row (the loader): one lock per batch instead of one per node. Unused blocks go back when it is freed.
class TSAMINodeBatch {
public:
    TSAMINodeBatch() = default;
    ~TSAMINodeBatch();
    TSAMINodeBatch(const TSAMINodeBatch&) = delete;
    TSAMINodeBatch& operator=(const TSAMINodeBatch&) = delete;
    void* Take() {
        if (fNext == fCount) Refill();
        return fBlocks[fNext++];
    }

private:
    void Refill();
    static constexpr std::size_t kSize = 256;
    void* fBlocks[kSize];
    std::size_t fNext = 0, fCount = 0;
};

// The body: top-level nodes in order (owned), with cursor navigation over the sync nodes.
class TSAMINodeList {
public:
    explicit TSAMINodeList(TSAMIFile* aOwner) : FOwner(aOwner) {}
    ~TSAMINodeList() { Clear(); }
    TSAMINodeList(const TSAMINodeList&) = delete;
    TSAMINodeList& operator=(const TSAMINodeList&) = delete;

    int Count() const { return static_cast<int>(fItems.size()); }
    TSAMINode* Items(int index) const { return fItems[index]; }
    TSAMINode* operator[](int index) const { return fItems[index]; }
    int Add(TSAMINode* aNode);                                     // takes ownership
    void Append(const std::vector<TSAMINode*>& nodes, int syncs);  // takes ownership; Syncs of them are syncs
    void Insert(int index, TSAMINode* aNode);
    void Delete(int aIndex);  // ignores bad indexes
    int IndexOf(const TSAMINode* node) const;
    // Deletes (and frees) every top-level node Pred selects, in one pass; returns their number.
    template <class Pred>
    int DeleteWhere(Pred pred);
    void Clear();
    // Exchanges the nodes (and the cursor) with Other; each list keeps its owner.
    void Swap(TSAMINodeList& other) noexcept;
    // Loader: cuts the CR LF that ended the node's last line, then hangs a paragraph on syncNode (when
    // given) or appends the node to the list.
    void NodeAdd(TSAMINode* node, TSAMINode* syncNode);

    int SyncCount() const { return FSyncCount; }
    int CurrIndex() const { return FCurrIndex; }
    void SetCurrIndex(int index) { FCurrIndex = index; }
    void SetBeginSyncNode();
    TSAMINode* FirstSyncNode();
    TSAMINode* NextSyncNode();
    TSAMINode* CurrentSyncNode();
    int32_t NextSyncValue(int32_t iLangKind) const;  // -1 when none

    // Four columns: sync value or marker, class, ID, text.
    void SaveToGrid(IStrGrid& grid) const;
    // Returns the first line after the body. A sync cell out of range raises EConvertError naming it and its row;
    // the body is then as it was.
    int LoadFromGrid(const IStrGrid& grid);

    TSAMIFile* Owner() const { return FOwner; }

private:
    void NotifyOwner();
    TSAMIFile* FOwner;
    std::vector<TSAMINode*> fItems;
    int FSyncCount = 0;
    int FCurrIndex = 0;
};

template <class Pred>
int TSAMINodeList::DeleteWhere(Pred pred) {
    int removed = 0;
    std::vector<TSAMINode*> kept;
    kept.reserve(fItems.size());
    for (TSAMINode* n : fItems) {
        if (pred(n)) {
            if (n->IsSync()) --FSyncCount;
            delete n;
            ++removed;
        } else {
            kept.push_back(n);
        }
    }
    fItems.swap(kept);
    if (removed && FOwner) NotifyOwner();
    return removed;
}

// Column 0 of a list row as a sync: not one (empty, a marker, text), a value, or the form of one (a sign, then
// decimal digits) whose value does not fit the 32 bits a sync holds.
enum class TGridSyncCell { gcNoSync, gcValue, gcOutOfRange };
TGridSyncCell ReadGridSyncCell(const QString& key, int32_t* value = nullptr);
// The refusal of a sync cell out of range, naming the value and its row (counted from 1).
QString GridSyncRangeMessage(const QString& key, int row);

// Paragraph font derived from the style sheet's P rule.
struct TSAMIFont {
    QString Name = QStringLiteral("Arial");
    int Size = 20;  // points
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    uint32_t Color = 0x00FFFFFF;  // 0x00BBGGRR
    int Charset = 1;              // the default character set
};

struct TMarginRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TMarginRect&) const = default;
};

struct TCaptionNum {
    int CaptionNum = 0;
    int SyncNum = 0;
};

class TSAMIFile {
public:
    TSAMIFile();
    ~TSAMIFile();
    TSAMIFile(const TSAMIFile&) = delete;
    TSAMIFile& operator=(const TSAMIFile&) = delete;

    void Init();
    // Exchanges the whole content with Other, so a document can be built aside (an import that must
    // leave this one as it was when it fails) and put in place in one step.
    void Swap(TSAMIFile& other) noexcept;
    TMarginRect GetMargin() const { return fMargin; }
    // Mask of language number Index: LANG_ALL without languages, LANG_UNDECLARED out of range.
    int32_t GetLangKind(int index) const;
    // Mask of a paragraph class: LANG_ALL when empty, LANG_UNDECLARED when not declared.
    int32_t GetClassLangKind(const QString& aClass) const;

    // ---- Loading (SAMIFile_Load.cpp) ----
    // Loads the document from SAMI text, replacing everything it held. Never rejects text; a sync value
    // beyond 32 bits raises EConvertError naming its line (the document is then left unfilled).
    void LoadSAMI(const QString& buffer, TSMILoadOptions options);
    // The last load met tags that begin like a sync tag ("<SYNC" and a blank or ">") yet gave no sync at
    // all: the file is written in a way the loader does not read, and its captions sit in raw text.
    bool SyncTagsUnread() const { return fSyncLikeTags && BODY.SyncCount() == 0; }
    void SetSAMI(const TStrList& lines, TSMILoadOptions options);
    void SetSAMI(const QString& fileName, TSMILoadOptions options);  // raises EFileError
    void SetSAMI(ISAMIEditor& edit, TSMILoadOptions options);
    void ParseHeader();
    void UpdateStyle();
    void PostCheckFromBody();
    // Rewrites the style block of the header from the style sheet (or a whole default header).
    void RegenerateHeader();

    // ---- Writing and header changes (SAMIFile_Write.cpp) ----
    // The document as SAMI text, every line ended by CR LF.
    QString WriteText() const;
    // The body alone, as WriteText writes it: a text without head or tail (plain lines) comes back as it was.
    QString WriteBodyText() const;
    // Writes the file atomically; raises EFileError, or EEncodingError before touching the file.
    void Write(const QString& sFileName, TTextEncoding encoding) const;
    void Write(TStrList& lines) const;
    void Write(ISAMIEditor& edit);  // renumbers the node lines first
    void Renumber();
    void WriteStripText(TStrList& lines) const;
    void WriteStripText(const QString& sFileName) const;
    void ChangeHeader(const TStrList& strList);
    void ChangeHeaderValue(const QString& header, const QString& value);
    // Gives every paragraph the first class of the header template ClassName. A document with two or
    // more languages is refused and left as it was: false, with the text to show the user in Refusal.
    bool ClassAddAll(const QString& className, QString* refusal = nullptr);

    // ---- Sync, line and caption operations (SAMIFile_Sync.cpp) ----
    bool SyncAdjust(int64_t startSync, int64_t endSync, int32_t adjust);
    bool SyncAdjust(int64_t startSync, int64_t startSync2, int64_t endSync, int64_t endSync2, bool bTotalProcessing);
    // Refuses (false) a destination or source rate that is not a positive finite number.
    bool SyncAdjust(int64_t startSync, int64_t endSync, double srcFrameRate, double destFrameRate);
    int DelClear(int32_t shortInterval);
    int DeleteDupClear();
    void CheckBR();
    void InsertNL();
    int DeleteNL();
    bool FindSyncStripText(int32_t currSync, int langIndex, QString& sText, int32_t& realSync);
    QString CaptionViewText(const QString& text) const;

    // ---- Check report (SAMIFile_Check.cpp) ----
    void CheckSMI(TStrList& msg, int shortInterval, int largeInterval, int maxCharPerLine) const;

    // Whoever changes nodes in place (sync values, paragraphs, language marks) calls this, so that the
    // playback caption lookup does not resume from a stale position.
    void BodyChanged() { ++fBodyVersion; }

    bool Filled() const { return fFilled; }
    int LineCount() const { return fLineCount; }
    const TSAMIFont& Font() const { return FFont; }
    QString FontColor() const { return FFontColor; }
    uint8_t Alignment() const { return FAlignment; }
    TSAMIStyle& Style() { return fStyle; }
    const TSAMIStyle& Style() const { return fStyle; }
    TCaptionNum CaptionNum() const { return FCaptionNum; }

    bool fFilled = false;
    bool fSyncLikeTags = false;  // the last load met a tag that begins like a sync tag
    int fLineCount = 0;
    TSAMIFont FFont;
    QString FFontColor = QStringLiteral("clWhite");
    TMarginRect fMargin;
    uint8_t FAlignment = 2;  // 0 left, 1 right, 2 centre
    TSAMIStyle fStyle;
    TStrList LangKind;  // class selectors without the period, in capitals, in sheet order
    TStrList IDKind;    // ID selectors as written
    TStrList Head;      // lines up to and including <BODY>
    TStrList Tail;      // lines from </BODY> on
    TSAMINodeList BODY{this};
    TCaptionNum FCaptionNum;

private:
    int32_t LangMaskOfClass(int index) const;
    // State of the last caption lookup, so that a forward-moving playback position resumes from it.
    struct TCaptionWalk {
        uint64_t Version = ~uint64_t(0);
        int32_t Mask = 0;
        int32_t LastSync = 0;
        int Index = 0;       // next top-level node to look at
        int SyncPos = 0;     // sync nodes counted before Index
        int Captions = 0;    // text captions of the language counted before Index
        int PrevIndex = -1;  // last sync of the language before Index
        int PrevSyncPos = 0;
        int PrevCaptions = 0;
    };
    TCaptionWalk fWalk;
    uint64_t fBodyVersion = 0;
};

// Bodies of at least 2 x MinChars characters are read in parts on up to MaxParts threads (0: one per
// core, at most 4). Tests lower the size to check that parts read apart give what one reading gives.
void SetLoadParts(qsizetype minChars, int maxParts);

// Where the body's opening tag ("<BODY>", "<body bgcolor=...>", also after blanks or other tags on
// the line) ends in a header line: the 0-based index just past its ">", or -1 when the line has none.
qsizetype BodyTagEnd(const QString& line);
