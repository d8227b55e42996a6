#pragma once

// Controls of one kind share one handler and are told apart by the number
// they carry as their "Tag" property.

#include <QObject>
#include <QVariant>

namespace tarvik {

inline void SetTag(QObject* control, int tag) {
    control->setProperty("Tag", tag);
}

inline int TagOf(const QObject* control) {
    return control ? control->property("Tag").toInt() : 0;
}

}  // namespace tarvik
