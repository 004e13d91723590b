/*
 * Supplies the neutral defaults: scroll offset 0, and the other calls ignored.
 */
#include "client/ui/page_base.h"

namespace vardant::ui {

void PageBase::set_sub_state(const QVariant&) {}
int PageBase::get_scroll_position() const { return 0; }
void PageBase::set_scroll_position(int) {}
void PageBase::cleanup() {}

}  // namespace vardant::ui
