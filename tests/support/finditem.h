#pragma once

#include <QQuickItem>

namespace testsupport {

/// The item with this object name at or below `root`. Walks the item tree rather than
/// QObject children: Repeater delegates are not children of the item they sit in.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

/// Whether nothing hides the item: neither it nor an ancestor is invisible or fully
/// transparent. A null item counts as not hidden, so callers check that it exists.
inline bool shownOnScreen(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    }
    return true;
}

} // namespace testsupport
