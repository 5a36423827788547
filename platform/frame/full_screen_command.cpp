// The full-screen command: the surface over the whole screen, or back to the frame.
#include "platform/frame/frame.h"
#include "platform/surface/full_screen_view.h"
#include "platform/threads.h"
#include "platform/window_services.h"

#include <QMainWindow>
#include <QWidget>

// The menu routine of "Полный экран", and of Alt+Enter: the item's state is accepted and unused.
void command_full_screen(std::int32_t /*item_state*/) {
    platform::call_on_window_thread([] {
        if (QWidget* view = platform::full_screen_view())
            view->close();
        else
            platform::open_full_screen_view(platform::frame());
    });
}
