// The property page of a pipeline element: a read-only table of its readable properties and their values.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QDialog;
class QWidget;
typedef struct _GstElement GstElement;

// The element's readable properties of its own (those every object has, name and parent, left out) as
// (name, value text) in the class's order. Empty for no element.
QList<QPair<QString, QString>> ElementPropertyRows(GstElement* element);

// The page for `element` named `name`, not yet shown (it deletes itself once closed); null when the element has
// no properties of its own to show.
QDialog* CreateElementPropertyPage(GstElement* element, const QString& name, QWidget* owner);
