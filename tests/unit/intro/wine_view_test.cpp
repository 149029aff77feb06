// The view's GL frames reach the view under Wine: the context sits on a hidden
// window of the view's size, and each frame is copied upright into the view.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "intro/intro.h"
#include "intro/wine_view.h"

namespace {

struct ViewSize {
  int width;
  int height;
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A shown top-level window holding a child of the given client size, like the
// main dialog's frame holding the view.
class Host {
 public:
  explicit Host(ViewSize size) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "WineViewTestHost";
    RegisterClassA(&windowClass);
    top_ = CreateWindowExA(0, "WineViewTestHost", "host", WS_POPUP | WS_VISIBLE, 40, 40,
                           size.width + 20, size.height + 20, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
    view_ = CreateWindowExA(0, "WineViewTestHost", "view", WS_CHILD | WS_VISIBLE, 10, 10,
                            size.width, size.height, top_, nullptr, windowClass.hInstance,
                            nullptr);
    Pump();
  }
  ~Host() { DestroyWindow(top_); }
  HWND View() const { return view_; }
  void Pump() const {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }

 private:
  HWND top_ = nullptr;
  HWND view_ = nullptr;
};

BOOL CALLBACK CountVisible(HWND window, LPARAM counter) {
  if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(counter);
  return TRUE;
}

int VisibleTopLevelWindowsOfThisThread() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountVisible, reinterpret_cast<LPARAM>(&count));
  return count;
}

GLint Integer(GLenum name) {
  GLint value = -1;
  glGetIntegerv(name, &value);
  return value;
}

const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kGreen = RGB(0, 255, 0);

class WineViewTest : public testing::TestWithParam<ViewSize> {
 protected:
  void SetUp() override {
    if (!RunningUnderWine()) GTEST_SKIP() << "the copy into the view only runs under Wine";
  }
};

TEST_P(WineViewTest, FrameReachesTheViewUprightAndGlStateIsKept) {
  const ViewSize size = GetParam();
  Host host(size);
  HDC dc = nullptr;
  HGLRC context = nullptr;
  EnableGl(host.View(), &dc, &context);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(wglGetCurrentContext(), context);
  EXPECT_EQ(GetPixelFormat(dc), 0) << "the view itself must keep no pixel format";
  EXPECT_EQ(VisibleTopLevelWindowsOfThisThread(), 1) << "the GL window must stay hidden";

  // The renderer never sets a viewport: the initial one must be the view's size.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], size.width);
  EXPECT_EQ(viewport[3], size.height);

  // Blue everywhere, green in the bottom-left quarter (GL rows count upwards).
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, size.width / 2, size.height / 2);
  glClearColor(0, 1, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  // Unusual packing and read buffer, as a renderer might leave them.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 7);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 3);
  glReadBuffer(GL_FRONT);
  ShowFrameOnView(dc);
  EXPECT_EQ(Integer(GL_PACK_ALIGNMENT), 1);
  EXPECT_EQ(Integer(GL_PACK_ROW_LENGTH), 7);
  EXPECT_EQ(Integer(GL_PACK_SKIP_PIXELS), 3);
  EXPECT_EQ(Integer(GL_READ_BUFFER), GL_FRONT);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  const int right = size.width - 1;
  const int bottom = size.height - 1;
  EXPECT_EQ(GetPixel(dc, 0, 0), kBlue) << "top left";
  EXPECT_EQ(GetPixel(dc, right, 0), kBlue) << "top right";
  EXPECT_EQ(GetPixel(dc, 0, bottom), kGreen) << "bottom left";
  EXPECT_EQ(GetPixel(dc, size.width / 2 - 1, size.height - size.height / 2), kGreen)
      << "inner corner of the green quarter";
  EXPECT_EQ(GetPixel(dc, size.width / 2, bottom), kBlue) << "just right of the green quarter";
  EXPECT_EQ(GetPixel(dc, right, bottom), kBlue) << "bottom right";

  DisableGl(host.View(), dc, context);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(FindWindowA("VoltamireGlSurface", nullptr), nullptr);
}

// Even and odd sizes: row lengths that are and are not multiples of four pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, WineViewTest,
                         testing::Values(ViewSize{64, 48}, ViewSize{61, 37}, ViewSize{338, 178}));

}  // namespace
