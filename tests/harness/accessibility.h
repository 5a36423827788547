// The widgets as a screen reader reads them: through Qt's accessibility layer, the interfaces that
// its bridge hands to the accessibility bus (QAccessible::queryAccessibleInterface on the real
// widgets), with their roles, names, descriptions, states, values and relations, and the tree
// that they make. On the offscreen platform no bridge runs and no change is announced, so these
// read what a reader would find when it looks; the end-to-end run reads the real bus. Window
// thread.
#pragma once

#include <QAccessible>
#include <QString>

#include <ostream>
#include <vector>

class QAccessibleInterface;
class QObject;
class QWidget;

inline void PrintTo(QAccessible::Role role, std::ostream* out) {
    *out << "role 0x" << std::hex << static_cast<int>(role) << std::dec;
}

namespace harness {

// The interface of the object, which must have one.
QAccessibleInterface* reading_of(QObject* object);

// Its name and description, as a reader hears them.
QString accessible_name(QObject* object);
QString accessible_description(QObject* object);

// The objects that the interface names in its relations of the kind, in its order.
std::vector<QObject*> related(QObject* object, QAccessible::Relation relation);

// The objects of the interface's children, in its order.
std::vector<QObject*> children_of(QObject* object);

// The drawing window's name and description as a reader hears them on its view, which has the
// keyboard in the window, once the window has looked at its picture anew. From any thread.
struct DrawingReading {
    QString name;
    QString description;
};
DrawingReading drawing_window_reading();

// Walks the tree below the object as a reader walks it, child by child, and checks that it holds
// together: each child names the interface it was reached from as its parent, and is found at
// its index. Returns every object reached, the object itself first.
std::vector<QObject*> walk_tree(QObject* object);

} // namespace harness
