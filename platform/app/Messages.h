// Window-message handles: numbered handles with a handler each, reached by PostMessage (queued, from any
// thread) and SendMessage (synchronous), delivered on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

namespace vcl {

using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
// A message handle. 0 is never a valid handle; a freed handle is never given out again.
using HWND = uintptr_t;
using THandle = HWND;

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COPYDATA = 0x004A;
// First message number free for the program's own messages; the system's messages are WM_USER + n.
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// One message as the handler sees it; the handler may set Result (returned by SendMessage).
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage& message)>;

// Registers a handler and returns its new handle. The handler always runs on the user-interface thread
// (the thread of the QCoreApplication). Callable from any thread.
HWND AllocateHWnd(TWndMethod handler);
// Frees the handle: messages still queued for it are dropped, later posts fail. A handler may free its
// own handle while it runs. Freeing 0 or an unknown handle does nothing.
void DeallocateHWnd(HWND handle);
// True while the handle is allocated.
bool IsWindow(HWND handle);

// Queues the message for the handle and returns at once; messages posted from one thread arrive in the
// order they were posted. Safe from any thread. False (and nothing queued) when the handle is not
// allocated or there is no QCoreApplication. A message still queued when its handle is freed is dropped.
bool PostMessage(HWND handle, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);
// Delivers the message and returns the handler's Result. On the user-interface thread the handler is
// called directly; from any other thread the call blocks until the user-interface thread has handled it
// (so that thread must keep processing events). 0 when the handle is not allocated; 0 also when the
// application goes away before the message is handled.
LRESULT SendMessage(HWND handle, UINT msg, WPARAM wparam = 0, LPARAM lparam = 0);

// Delivers the messages queued so far, in order, on the user-interface thread (does nothing
// elsewhere). ProcessMessages, the waits and the event loop call it; a handler may call it again.
void DispatchPostedMessages();

// Application message hooks (Application.OnMessage): every message the queue delivers (posted ones,
// and those sent from other threads) passes them, in the order they were added, before its handler
// runs; a hook that sets Handled takes the message (its handler never sees it, a sender gets 0). A
// message sent on the user-interface thread goes straight to its handler. A hook runs on the user-interface
// thread and may post messages. AddMessageHook answers an id for RemoveMessageHook.
using TMessageHook = std::function<void(HWND handle, TMessage& message, bool& Handled)>;
int AddMessageHook(TMessageHook hook);
void RemoveMessageHook(int id);

// A component loaded into the program carries its own copy of this library. State that must be one
// per process (the message queue and its handles, the dialog service) is found through the
// application object: once it exists, every copy that asks under Key gets the object the first copy
// offered (Own of that copy), before it Own. Offer objects that are never freed, so that an unloaded
// component leaves nothing dangling. Safe from any thread.
void* ProcessWideState(const char* Key, void* Own);

// True on the thread that runs the user-interface event loop (the QCoreApplication's thread). Without a
// QCoreApplication every thread counts as the user-interface thread.
bool IsUIThread();

} // namespace vcl
