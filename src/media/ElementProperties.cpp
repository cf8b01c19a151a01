/*
 * Lists the readable properties of a GStreamer element as pairs of name and value text, and shows
 * them in a read-only two-column dialog. CreateElementPropertyPage builds its table from
 * ElementPropertyRows, so a null element, or one with no listed properties, gives no dialog at
 * all.
 */
#include "media/ElementProperties.h"

#include <gst/gst.h>

#include <QDialog>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

QList<QPair<QString, QString>> ElementPropertyRows(GstElement* element) {
    QList<QPair<QString, QString>> rows;
    if (!element) return rows;
    guint n = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(element), &n);
    for (guint i = 0; i < n; ++i) {
        GParamSpec* spec = specs[i];
        if (!(spec->flags & G_PARAM_READABLE)) continue;
        // Properties declared by GstObject itself are left out.
        if (spec->owner_type == GST_TYPE_OBJECT) continue;  // name and parent: every element has them
        GValue value = G_VALUE_INIT;
        // The value must be initialised to the property's type before it can be filled.
        g_value_init(&value, spec->value_type);
        g_object_get_property(G_OBJECT(element), spec->name, &value);
        QString text;
        if (G_VALUE_HOLDS_OBJECT(&value)) {
            // Objects are shown by their names, not by what serialising them would make of their address.
            GObject* object = static_cast<GObject*>(g_value_get_object(&value));
            if (object && GST_IS_OBJECT(object)) {
                gchar* name = gst_object_get_name(GST_OBJECT(object));
                text = QString::fromUtf8(name ? name : "");
                g_free(name);
            } else if (object) {
                text = QString::fromUtf8(G_OBJECT_TYPE_NAME(object));
            }
        } else if (!G_VALUE_HOLDS_POINTER(&value) && !(G_VALUE_HOLDS_BOXED(&value) && !g_value_get_boxed(&value))) {
            // Strings are copied as they are rather than serialised. Other types fall back to the
            // GLib contents dump when GStreamer cannot serialise them.
            gchar* s = G_VALUE_HOLDS_STRING(&value) ? g_value_dup_string(&value) : gst_value_serialize(&value);
            if (!s && !G_VALUE_HOLDS_STRING(&value)) s = g_strdup_value_contents(&value);
            text = QString::fromUtf8(s ? s : "");
            g_free(s);
        }
        g_value_unset(&value);
        rows.append({QString::fromUtf8(spec->name), text});
    }
    // This frees only the array, since the specs belong to the class.
    g_free(specs);
    return rows;
}

QDialog* CreateElementPropertyPage(GstElement* element, const QString& name, QWidget* owner) {
    const QList<QPair<QString, QString>> rows = ElementPropertyRows(element);
    // Callers must handle nullptr here.
    if (rows.isEmpty()) return nullptr;
    auto* dialog = new QDialog(owner);
    // Closing the dialog deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(name + QStringLiteral(" 등록정보"));
    auto* table = new QTableWidget(int(rows.size()), 2, dialog);
    table->setObjectName(QStringLiteral("Properties"));
    table->setHorizontalHeaderLabels({QStringLiteral("속성"), QStringLiteral("값")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(rows[r].first));
        table->setItem(r, 1, new QTableWidgetItem(rows[r].second));
    }
    table->resizeColumnToContents(0);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(table);
    dialog->resize(480, 360);
    return dialog;
}
