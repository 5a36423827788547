// The widgets as a screen reader reads them, through Qt's accessibility layer.
#include "tests/harness/accessibility.h"

#include "platform/test_access.h"
#include "tests/harness/threads.h"

#include <gtest/gtest.h>

#include <QAccessibleInterface>
#include <QObject>
#include <QWidget>

namespace harness {

// Reads widgets through Qt's accessibility layer, so that tests can compare names, descriptions,
// relations and trees. The readers get their interface from reading_of, which records a failed
// expectation for an object without one but still returns null; they then give an empty string or
// an empty list, and the test runs on. walk_tree also checks the links between the interfaces
// while it collects their objects.
QAccessibleInterface* reading_of(QObject* object) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(interface, nullptr) << "no accessible interface for " << object;
    return interface;
}

QString accessible_name(QObject* object) {
    QAccessibleInterface* interface = reading_of(object);
    return interface != nullptr ? interface->text(QAccessible::Name) : QString();
}

QString accessible_description(QObject* object) {
    QAccessibleInterface* interface = reading_of(object);
    return interface != nullptr ? interface->text(QAccessible::Description) : QString();
}

std::vector<QObject*> related(QObject* object, QAccessible::Relation relation) {
    std::vector<QObject*> objects;
    if (QAccessibleInterface* interface = reading_of(object)) {
        // A related interface that is null gives a null entry, so the list keeps the length and
        // order of the relations.
        for (const auto& [other, kind] : interface->relations(relation))
            objects.push_back(other != nullptr ? other->object() : nullptr);
    }
    return objects;
}

std::vector<QObject*> children_of(QObject* object) {
    std::vector<QObject*> objects;
    if (QAccessibleInterface* interface = reading_of(object)) {
        for (int index = 0; index < interface->childCount(); ++index) {
            QAccessibleInterface* child = interface->child(index);
            objects.push_back(child != nullptr ? child->object() : nullptr);
        }
    }
    return objects;
}

DrawingReading drawing_window_reading() {
    return on_window([] {
        platform::look_at_picture_now();
        QWidget* view = platform::drawing_window_widget();
        EXPECT_NE(view, nullptr) << "no drawing window";
        return view != nullptr ? DrawingReading{accessible_name(view), accessible_description(view)}
                               : DrawingReading{};
    });
}

namespace {

void walk_below(QAccessibleInterface* interface, std::vector<QObject*>& reached) {
    // Added before its children are visited, so the list is in depth-first order, each parent
    // ahead of what lies below it.
    reached.push_back(interface->object());
    for (int index = 0; index < interface->childCount(); ++index) {
        QAccessibleInterface* child = interface->child(index);
        if (child == nullptr) {
            // A gap fails the test but not the walk: the child gets no entry and the next one is
            // tried.
            ADD_FAILURE() << "child " << index << " of " << interface->object() << " is missing";
            continue;
        }
        // The links are checked both ways, by pointer and by index. A mismatch is only noted, and
        // the child's own children are still walked.
        EXPECT_EQ(child->parent(), interface) << "the parent of " << child->object();
        EXPECT_EQ(interface->indexOfChild(child), index) << "the index of " << child->object();
        walk_below(child, reached);
    }
}

} // namespace

std::vector<QObject*> walk_tree(QObject* object) {
    std::vector<QObject*> reached;
    if (QAccessibleInterface* interface = reading_of(object))
        walk_below(interface, reached);
    return reached;
}

} // namespace harness
