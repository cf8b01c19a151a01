// Built-in script functions: the process-wide object registry and the registration lists.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TVelScript;

// Something a script holds through a handle such as «$list1» or «$sami2».
class TVelObject {
public:
    virtual ~TVelObject() = default;
};

// A text list made by ListCreate, StrSplit or ListDup.
class TVelList : public TVelObject {
public:
    QStringList Lines;
};

// The process-wide registry from handle texts to objects. Objects outlive the script that made them and
// stay until a script closes them or the program ends. Used on the script thread only.
namespace VelObjects {
// Makes the handle Prefix + counter (one counter for every kind, first handle ends in 1) and stores Obj.
QString ObjectCreate(const QString& prefix, std::unique_ptr<TVelObject> obj);
bool ObjectExists(const QString& handle);
TVelObject* ObjectGet(const QString& handle);  // nullptr when unknown
bool ObjectFree(const QString& handle);        // true when it existed
// Frees every object (program end); with ResetCounter the next handle ends in 1 again.
void ObjectClearAll(bool resetCounter = false);
int ObjectCount();
// The list behind a handle: nullptr when unknown; a handle of another kind raises the invalid-class error.
TVelList* GetList(const QString& handle);
}  // namespace VelObjects

// The general built-ins in their fixed registration order.
void RegisterGeneralModules(TVelScript& script);
// Every built-in a new script gets: the general ones, then the subtitle-document functions.
void RegisterBuiltinModules(TVelScript& script);
