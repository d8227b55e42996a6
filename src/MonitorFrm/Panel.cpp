/*
 * Gives the bevel its look, a horizontal sunken line.
 */
#include "MonitorFrm/Panel.h"

namespace tarvik {

TBevel::TBevel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::HLine | QFrame::Sunken);
}

}  // namespace tarvik
