// The previous body loader, for differential fuzzing of the document loader.
#pragma once

#include "document/SAMIFile.h"

class TReferenceDoc : public TSAMIFile {
public:
    void Load(const QString& buffer, TSMILoadOptions options);
};

// Whether two documents hold the same header, body nodes (every field) and tail.
bool SameDocument(const TSAMIFile& a, const TSAMIFile& b);
