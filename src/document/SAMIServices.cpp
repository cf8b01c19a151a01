// The services the document core calls, bound by the program at start-up.
#include "SAMIServices.h"

#include "document/ColorTable.h"

TSAMIServices& SAMIServices() {
    static TSAMIServices services;
    return services;
}

QString SAMIColorLookup(const QString& htmlCode) {
    const auto& lookup = SAMIServices().ColorLookup;
    return lookup ? lookup(htmlCode) : ProcessColorTable().Lookup(htmlCode);
}
