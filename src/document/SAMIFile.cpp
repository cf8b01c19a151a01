// TSAMINode, TSAMINodeList (navigation, grid mapping) and the document's fields and life.
#include "SAMIFile.h"

#include "document/Errors.h"
#include "document/SAMITags.h"
#include "document/StrGrid.h"
#include "document/uTimeCode.h"

#include <QMutex>
#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define CALVETTA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALVETTA_ASAN 1
#endif
#endif
#ifndef CALVETTA_ASAN
#define CALVETTA_ASAN 0
#endif

namespace {

// Bit of the i-th language class. The mask has room for 31 classes; later ones count as undeclared
// instead of shifting past the sign bit.
int32_t LangBit(int i) { return i >= 0 && i < 31 ? int32_t(1) << i : LANG_UNDECLARED; }

QString TrimLeftBlanks(const QString& s) {
    qsizetype b = 0;
    while (b < s.size() && s[b].unicode() <= 0x20) ++b;
    return s.mid(b);
}

// Fixed-size blocks for body nodes, carved from large slabs: one allocation per few hundred nodes
// instead of one per node, no per-block malloc header, and freeing a document does not leave hundreds
// of thousands of small chunks for malloc to merge later. When the last node is freed the slabs go
// back to the system, except the first 32 MB: the next document (the views reload the document on
// every page switch) then finds its memory ready instead of faulting in fresh pages. Guarded by a mutex whose
// uncontended path is one atomic exchange each way, as cheap as a spin flag; but the loader's threads do
// meet here (a batch each few hundred nodes), and with more threads than cores a waiter must sleep rather
// than spin through its time slice while the holder is pre-empted.
class TNodePool {
public:
    void* Allocate() {
        if (kPlainBlocks) return NewBlock();
        const std::lock_guard<QBasicMutex> guard(fLock);
        void* p;
        if (fFree) {
            p = fFree;
            fFree = fFree->Next;
        } else {
            if (fCur == fEnd) NewSlab();
            p = fCur;
            fCur += kBlock;
        }
        ++fLive;
        return p;
    }
    // Up to n blocks under one lock; returns how many (all of them unless memory ran out).
    std::size_t AllocateMany(void** out, std::size_t n) {
        std::size_t k = 0;
        if (kPlainBlocks) {
            try {
                for (; k < n; ++k) out[k] = NewBlock();
            } catch (...) {
                if (k == 0) throw;
            }
            return k;
        }
        const std::lock_guard<QBasicMutex> guard(fLock);
        try {
            for (; k < n && fFree; ++k) {
                out[k] = fFree;
                fFree = fFree->Next;
            }
            while (k < n) {
                if (fCur == fEnd) NewSlab();
                // A run from the slab at once: a fresh document takes all its blocks this way.
                const std::size_t run = std::min(n - k, std::size_t(fEnd - fCur) / kBlock);
                for (std::size_t i = 0; i < run; ++i) out[k + i] = fCur + i * kBlock;
                fCur += run * kBlock;
                k += run;
            }
        } catch (...) {
            if (k == 0) throw;
        }
        fLive += k;
        return k;
    }
    void Release(void* p) {
        if (kPlainBlocks) return DeleteBlock(p);
        const std::lock_guard<QBasicMutex> guard(fLock);
        auto* b = static_cast<TFreeBlock*>(p);
        b->Next = fFree;
        fFree = b;
        if (--fLive == 0) ReleaseAll();
    }

    struct TFreeBlock {
        TFreeBlock* Next;
    };
    // Blocks linked First -> ... -> Last, Count of them, under one lock: freeing a document then costs one
    // lock instead of two atomic operations per node.
    void ReleaseChain(TFreeBlock* first, TFreeBlock* last, std::size_t count) {
        if (count == 0) return;
        if (kPlainBlocks) {
            for (TFreeBlock* b = first; count-- > 0;) {
                TFreeBlock* next = b->Next;
                DeleteBlock(b);
                b = next;
            }
            return;
        }
        const std::lock_guard<QBasicMutex> guard(fLock);
        last->Next = fFree;
        fFree = first;
        fLive -= count;
        if (fLive == 0) ReleaseAll();
    }

private:
    static constexpr std::size_t kBlock =
        (sizeof(TSAMINode) + alignof(TSAMINode) - 1) / alignof(TSAMINode) * alignof(TSAMINode);
    // Under AddressSanitizer every block is its own allocation: a node used after its delete, or never
    // deleted, is then reported instead of hiding inside a slab the pool still owns.
    static constexpr bool kPlainBlocks = CALVETTA_ASAN != 0;

    static void* NewBlock() { return ::operator new(kBlock, std::align_val_t(alignof(TSAMINode))); }
    static void DeleteBlock(void* p) { ::operator delete(p, std::align_val_t(alignof(TSAMINode))); }
    static constexpr std::size_t kPerSlab = 1024;
    static constexpr std::size_t kKeptSlabs = (std::size_t(32) << 20) / (kBlock * kPerSlab);

    void NewSlab() {
        if (fNextSlab < fSlabs.size()) {
            fCur = fSlabs[fNextSlab++];
            fEnd = fCur + kBlock * kPerSlab;
            return;
        }
        // Reserve first: a failing push_back must not leak the slab.
        fSlabs.reserve(fSlabs.size() + 1);
        char* slab = static_cast<char*>(::operator new(kBlock* kPerSlab, std::align_val_t(alignof(TSAMINode))));
        fSlabs.push_back(slab);
        fNextSlab = fSlabs.size();
        fCur = slab;
        fEnd = slab + kBlock * kPerSlab;
    }
    void ReleaseAll() {
        const std::size_t keep = std::min(fSlabs.size(), kKeptSlabs);
        for (std::size_t i = keep; i < fSlabs.size(); ++i)
            ::operator delete(fSlabs[i], std::align_val_t(alignof(TSAMINode)));
        fSlabs.resize(keep);
        if (keep == 0) fSlabs.shrink_to_fit();
        fNextSlab = 0;
        fFree = nullptr;
        fCur = fEnd = nullptr;
    }

    QBasicMutex fLock;
    TFreeBlock* fFree = nullptr;
    char* fCur = nullptr;
    char* fEnd = nullptr;
    std::size_t fLive = 0;
    std::vector<char*> fSlabs;
    std::size_t fNextSlab = 0;  // slabs before it are being carved or used up
};

// Never destroyed: documents held in statics may be freed after every other static is gone.
TNodePool& NodePool() {
    static TNodePool* pool = new TNodePool;
    return *pool;
}

}  // namespace

// ---- TSAMINode ----

void TSAMINodeBatch::Refill() {
    fCount = NodePool().AllocateMany(fBlocks, kSize);
    fNext = 0;
}

TSAMINodeBatch::~TSAMINodeBatch() {
    for (std::size_t i = fNext; i < fCount; ++i) NodePool().Release(fBlocks[i]);
}

void TSAMINode::operator delete(void* p, void*) noexcept { NodePool().Release(p); }

namespace {

// Freed nodes gathered for one ReleaseChain. Blocks are linked in the order a node-by-node release
// would have pushed them, so the free list (and where the next document's nodes go) is the same.
class TReleaseBatch {
public:
    TReleaseBatch() = default;
    TReleaseBatch(const TReleaseBatch&) = delete;
    TReleaseBatch& operator=(const TReleaseBatch&) = delete;
    ~TReleaseBatch() { NodePool().ReleaseChain(fFirst, fLast, fCount); }
    void Destroy(TSAMINode* n) {
        n->~TSAMINode();
        auto* b = reinterpret_cast<TNodePool::TFreeBlock*>(n);
        b->Next = fFirst;
        fFirst = b;
        if (!fLast) fLast = b;
        ++fCount;
    }

private:
    TNodePool::TFreeBlock* fFirst = nullptr;
    TNodePool::TFreeBlock* fLast = nullptr;
    std::size_t fCount = 0;
};

}  // namespace

void* TSAMINode::operator new(std::size_t size) {
    if (size != sizeof(TSAMINode)) return ::operator new(size);
    return NodePool().Allocate();
}

void TSAMINode::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    if (size != sizeof(TSAMINode)) return ::operator delete(p);
    NodePool().Release(p);
}

TSAMINode* TSAMINode::NewParagraph(const QString& aClass, int aLine, const QString& aID) {
    auto* n = new TSAMINode(TSMINodeType::TYPE_PARM, aLine, QString());
    n->sClass = aClass;
    n->sID = aID;
    return n;
}

TSAMINode* TSAMINode::NewSync(int32_t aSync, int aLine) {
    auto* n = new TSAMINode(TSMINodeType::TYPE_SYNC, aLine, QString());
    n->iSync = aSync;
    return n;
}

TSAMINode::~TSAMINode() {
    if (!IsSync()) return;
    // Iteratively: a chain can be long, recursion could run out of stack.
    TSAMINode* p = SubNode;
    while (p) {
        TSAMINode* next = p->SubNode;
        p->SubNode = nullptr;
        delete p;
        p = next;
    }
}

QString TSAMINode::GetTagText() const {
    if (cType == TSMINodeType::TYPE_SYNC)
        return QStringLiteral("<SYNC Start=") + QString::number(iSync) + QLatin1Char('>');
    if (cType == TSMINodeType::TYPE_PARM) {
        if (sClass.isEmpty()) return QStringLiteral("<P>");
        if (!sID.isEmpty())
            return QStringLiteral("<P Class=") + sClass + QStringLiteral(" ID=") + sID + QLatin1Char('>');
        return QStringLiteral("<P Class=") + sClass + QLatin1Char('>');
    }
    return QString();
}

void TSAMINode::ChangeSync(int32_t sync) {
    if (IsSync()) iSync = sync;
}

bool TSAMINode::HaveSubNode(int32_t iClass, bool noNBSP) const {
    TSAMINode* found = nullptr;
    return GetSubNode(iClass, found, noNBSP);
}

bool TSAMINode::GetSubNode(int32_t iClass, TSAMINode*& findNode, bool noNBSP) const {
    for (TSAMINode* p = SubNode; p; p = p->SubNode) {
        if ((p->iHasLang & iClass) > 0 && !(noNBSP && p->bIsnbsp)) {
            findNode = p;
            return true;
        }
    }
    return false;
}

bool TSAMINode::DeleteSubNode(TSAMINode* deleted) {
    if (!IsSync() || !deleted || deleted == this) return false;
    TSAMINode* prev = this;
    for (TSAMINode* p = SubNode; p; prev = p, p = p->SubNode) {
        if (p != deleted) continue;
        prev->SubNode = p->SubNode;
        if (EndNode == p) EndNode = prev;
        p->SubNode = nullptr;
        delete p;
        return true;
    }
    return false;
}

int TSAMINode::SubNodeCount() const {
    int n = 0;
    for (TSAMINode* p = SubNode; p; p = p->SubNode) ++n;
    return n;
}

// ---- TSAMINodeList ----

int TSAMINodeList::Add(TSAMINode* aNode) {
    if (FOwner) FOwner->BodyChanged();
    fItems.push_back(aNode);
    if (aNode->IsSync()) ++FSyncCount;
    return Count() - 1;
}

void TSAMINodeList::Append(const std::vector<TSAMINode*>& nodes, int syncs) {
    if (nodes.empty()) return;
    if (FOwner) FOwner->BodyChanged();
    fItems.insert(fItems.end(), nodes.begin(), nodes.end());
    FSyncCount += syncs;
}

void TSAMINodeList::Insert(int index, TSAMINode* aNode) {
    if (FOwner) FOwner->BodyChanged();
    index = qBound(0, index, Count());
    fItems.insert(fItems.begin() + index, aNode);
    if (aNode->IsSync()) ++FSyncCount;
}

void TSAMINodeList::Delete(int aIndex) {
    if (aIndex < 0 || aIndex >= Count()) return;
    if (FOwner) FOwner->BodyChanged();
    TSAMINode* n = fItems[aIndex];
    fItems.erase(fItems.begin() + aIndex);
    if (n->IsSync()) --FSyncCount;
    delete n;
}

int TSAMINodeList::IndexOf(const TSAMINode* node) const {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i] == node) return i;
    return -1;
}

void TSAMINodeList::Clear() {
    if (FOwner) FOwner->BodyChanged();
    {
        // Paragraphs first, then their sync, from the last node back: the order deleting them one by one gives.
        TReleaseBatch batch;
        for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) {
            TSAMINode* n = *it;
            // A sync owns its paragraphs; they go here, not in its destructor.
            TSAMINode* p = n->IsSync() ? n->SubNode : nullptr;
            if (p) n->SubNode = nullptr;
            while (p) {
                TSAMINode* next = p->SubNode;
                p->SubNode = nullptr;
                batch.Destroy(p);
                p = next;
            }
            batch.Destroy(n);
        }
        fItems.clear();
    }
    FCurrIndex = 0;
    FSyncCount = 0;
}

void TSAMINodeList::Swap(TSAMINodeList& other) noexcept {
    fItems.swap(other.fItems);
    std::swap(FSyncCount, other.FSyncCount);
    std::swap(FCurrIndex, other.FCurrIndex);
    if (FOwner) NotifyOwner();
    if (other.FOwner) other.NotifyOwner();
}

void TSAMINodeList::NotifyOwner() { FOwner->BodyChanged(); }

void TSAMINodeList::NodeAdd(TSAMINode* node, TSAMINode* syncNode) {
    if (node->sText.size() >= 2 && node->sText.endsWith(QLatin1Char('\n'))) node->sText.chop(2);
    if (syncNode && node->cType == TSMINodeType::TYPE_PARM)
        syncNode->AddSubNode(node);
    else
        Add(node);
}

void TSAMINodeList::SetBeginSyncNode() {
    for (int i = 0; i < Count(); ++i)
        if (fItems[i]->IsSync()) {
            FCurrIndex = i - 1;
            return;
        }
    FCurrIndex = Count();
}

TSAMINode* TSAMINodeList::FirstSyncNode() {
    FCurrIndex = -1;
    return NextSyncNode();
}

TSAMINode* TSAMINodeList::NextSyncNode() {
    for (int i = qMax(0, FCurrIndex + 1); i < Count(); ++i)
        if (fItems[i]->IsSync()) {
            FCurrIndex = i;
            return fItems[i];
        }
    FCurrIndex = Count();
    return nullptr;
}

TSAMINode* TSAMINodeList::CurrentSyncNode() {
    FCurrIndex = qMax(0, FCurrIndex) - 1;
    return NextSyncNode();
}

int32_t TSAMINodeList::NextSyncValue(int32_t iLangKind) const {
    for (int i = qMax(0, FCurrIndex + 1); i < Count(); ++i) {
        const TSAMINode* n = fItems[i];
        if (n->IsSync() && (n->iHasLang & iLangKind) > 0) return n->iSync;
    }
    return -1;
}

void TSAMINodeList::SaveToGrid(IStrGrid& grid) const {
    grid.SetRowCount(qMax(1, Count()));
    for (int c = 0; c < 4; ++c) grid.SetCell(c, 0, QString());
    int row = 0;
    auto put = [&](const QString& a, const QString& b, const QString& c, const QString& d) {
        if (row >= grid.RowCount()) grid.SetRowCount(row + 1);
        grid.SetCell(0, row, a);
        grid.SetCell(1, row, b);
        grid.SetCell(2, row, c);
        grid.SetCell(3, row, d);
        ++row;
    };
    for (const TSAMINode* n : fItems) {
        switch (n->cType) {
            case TSMINodeType::TYPE_SYNC: {
                const QString sync = QString::number(n->iSync);
                for (const TSAMINode* p = n->SubNode; p; p = p->SubNode) {
                    if (p->bIsnbsp)
                        put(sync, p->sClass, QString(), QStringLiteral("&nbsp;"));
                    else
                        put(sync, p->sClass, p->sID, TrimLeftBlanks(p->sText));
                }
                break;
            }
            case TSMINodeType::TYPE_COMMENT: put(QStringLiteral("<!--->"), QString(), QString(), n->sText); break;
            case TSMINodeType::TYPE_RAWTEXT: put(QStringLiteral("<TEXT>"), QString(), QString(), n->sText); break;
            case TSMINodeType::TYPE_PARM: break;
        }
    }
    grid.SetRowCount(qMax(1, row));
    if (row == 0)
        for (int c = 0; c < 4; ++c) grid.SetCell(c, 0, QString());
}

TGridSyncCell ReadGridSyncCell(const QString& key, int32_t* value) {
    // A sign, then ASCII digits only: "1e3", " 12" or "0x10" are not sync values. Read in place: a list of 200,000
    // rows is read at every stamp.
    const qsizetype n = key.size();
    if (n == 0) return TGridSyncCell::gcNoSync;
    const QChar* c = key.constData();
    const bool negative = c[0] == QLatin1Char('-');
    const qsizetype first = (negative || c[0] == QLatin1Char('+')) ? 1 : 0;
    if (first == n) return TGridSyncCell::gcNoSync;
    // Past this the value is out of range whatever follows; digits beyond even 64 bits are a sync value too large,
    // not text to skip.
    constexpr qint64 kBeyond = qint64(INT32_MAX) + 2;
    qint64 v = 0;
    for (qsizetype i = first; i < n; ++i) {
        const char16_t d = c[i].unicode();
        if (d < u'0' || d > u'9') return TGridSyncCell::gcNoSync;
        v = std::min(kBeyond, v * 10 + (d - u'0'));
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return TGridSyncCell::gcOutOfRange;
    if (value) *value = static_cast<int32_t>(v);
    return TGridSyncCell::gcValue;
}

QString GridSyncRangeMessage(const QString& key, int row) {
    return QStringLiteral("%1번째 줄의 싱크 값 %2은(는) 쓸 수 있는 범위(-2147483648 ~ 2147483647)를 벗어났습니다.")
        .arg(row)
        .arg(key);
}

int TSAMINodeList::LoadFromGrid(const IStrGrid& grid) {
    // Built aside and put in place only when every row could be read: a refused row leaves the body whole.
    TSAMINodeList built(FOwner);
    int line = (FOwner ? FOwner->Head.Count() : 0) + 1;
    TSAMINode* sync = nullptr;
    for (int row = 0; row < grid.RowCount(); ++row) {
        const QString key = grid.Cell(0, row);
        if (key.isEmpty()) continue;
        if (key.startsWith(QLatin1Char('<'))) {
            const bool comment = key.size() > 1 && key[1] == QLatin1Char('!');
            auto* n = new TSAMINode(comment ? TSMINodeType::TYPE_COMMENT : TSMINodeType::TYPE_RAWTEXT, line,
                                    grid.Cell(3, row));
            built.Add(n);
            line += LineCountOf(n->sText);
            continue;
        }
        int32_t v = 0;
        const TGridSyncCell cell = ReadGridSyncCell(key, &v);
        if (cell == TGridSyncCell::gcNoSync) continue;
        if (cell == TGridSyncCell::gcOutOfRange) throw EConvertError(GridSyncRangeMessage(key, row + 1));
        if (v != INT32_MIN) {
            sync = TSAMINode::NewSync(v, line);
            built.Add(sync);
        }
        TSAMINode* p = TSAMINode::NewParagraph(grid.Cell(1, row), line, QString());
        const QString text = grid.Cell(3, row);
        if (text.compare(QLatin1String("&nbsp;"), Qt::CaseInsensitive) == 0) {
            p->sText = QStringLiteral("&nbsp;");
        } else {
            p->sID = grid.Cell(2, row);
            p->sText = QStringLiteral("\r\n") + text;
        }
        if (sync)
            sync->AddSubNode(p);
        else
            built.Add(p);
        line += LineCountOf(p->sText);
    }
    Swap(built);
    return line;
}

// ---- TSAMIFile ----

TSAMIFile::TSAMIFile() {
    SAMIPatterns::CompileAll();
    Init();
}

TSAMIFile::~TSAMIFile() = default;

void TSAMIFile::Init() {
    fFilled = false;
    fSyncLikeTags = false;
    FFontColor = QStringLiteral("clWhite");
    LangKind.Clear();
    IDKind.Clear();
    Head.Clear();
    BODY.Clear();
    Tail.Clear();
    fStyle.Clear();
    FFont = TSAMIFont();
    FAlignment = 2;
}

void TSAMIFile::Swap(TSAMIFile& other) noexcept {
    std::swap(fFilled, other.fFilled);
    std::swap(fSyncLikeTags, other.fSyncLikeTags);
    std::swap(fLineCount, other.fLineCount);
    std::swap(FFont, other.FFont);
    std::swap(FFontColor, other.FFontColor);
    std::swap(fMargin, other.fMargin);
    std::swap(FAlignment, other.FAlignment);
    std::swap(fStyle, other.fStyle);
    std::swap(LangKind, other.LangKind);
    std::swap(IDKind, other.IDKind);
    std::swap(Head, other.Head);
    std::swap(Tail, other.Tail);
    std::swap(FCaptionNum, other.FCaptionNum);
    // The body tells both owners it changed: a caption walk of either must start over.
    BODY.Swap(other.BODY);
}

int32_t TSAMIFile::GetLangKind(int index) const {
    if (LangKind.IsEmpty()) return LANG_ALL;
    if (index < 0 || index >= LangKind.Count()) return LANG_UNDECLARED;
    return LangBit(index);
}

int32_t TSAMIFile::GetClassLangKind(const QString& aClass) const {
    const QString c = TrimUpperAscii(aClass);
    if (c.isEmpty()) return LANG_ALL;
    const int i = LangKind.IndexOf(c);
    return i < 0 ? LANG_UNDECLARED : LangBit(i);
}
