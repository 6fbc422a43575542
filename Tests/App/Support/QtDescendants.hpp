#pragma once
#include <QWidget>

namespace lumenvale::testing {

// The first widget below `root` of C++ type T. The views are plain widgets without meta-objects, which findChild
// cannot tell apart: they are found by their C++ type.
template <class T>
T* descendant(const QWidget* root) {
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
    }
    return nullptr;
}

}  // namespace lumenvale::testing
