// The SDL2 window: presenting, pacing, keys.
#include "platform/sdl_window.h"

#include "platform/sdl_library.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "display/letter_font.h"
#include "platform/png_writer.h"
#include "platform/terminal_keyboard.h"
#include "platform/window_layout.h"
#include "platform/window_pacing.h"
#include "platform/window_status.h"
#include "run/simulation.h"

namespace quendra {

namespace {

// While waiting, the window still answers its events this often.
constexpr double kEventInterval = 0.01;
// A strip laid over the picture shows this long after each change.
constexpr double kStripOverlaySeconds = 4;
// Colours of the strip and the key list, as surface colour indices.
constexpr int kStripInk = 7;
constexpr int kKeyListInk = 15;
constexpr int kBackground = 0;

double secondsNow(const SdlLibrary& sdl) {
  return static_cast<double>(sdl.GetPerformanceCounter()) /
         static_cast<double>(sdl.GetPerformanceFrequency());
}

// The largest whole factor at which a new window with its strip fits the desktop.
int wholeScaleForDesktop(const SdlLibrary& sdl) {
  SDL_Rect usable{};
  if (sdl.GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return windowScaleForDesktop(usable.w, usable.h);
}

// A streaming texture that is made again only when its size changes.
struct TextureSlot {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
};

bool fitTexture(const SdlLibrary& sdl, SDL_Renderer* renderer, TextureSlot& slot, int width,
                int height) {
  if (slot.texture != nullptr && slot.width == width && slot.height == height) return true;
  if (slot.texture != nullptr) sdl.DestroyTexture(slot.texture);
  slot.texture = sdl.CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, width, height);
  slot.width = slot.texture != nullptr ? width : 0;
  slot.height = slot.texture != nullptr ? height : 0;
  return slot.texture != nullptr;
}

class SdlGasWindow final : public GasWindow {
 public:
  SdlGasWindow(const SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer,
               std::string caption, double refreshRate, bool fullScreen, int windowedWidth,
               int windowedHeight)
      : sdl_(sdl),
        window_(window),
        renderer_(renderer),
        caption_(std::move(caption)) {
    pacing_.refreshRate = refreshRate;
    statusLine_.reserve(128);
    statusChanged();
    if (fullScreen) {
      // Opened borderless over the display (see openGasWindow); the window
      // manager, where one runs, is told as well. F11 gives back this size.
      fullScreen_ = true;
      windowedWidth_ = windowedWidth;
      windowedHeight_ = windowedHeight;
      windowedX_ = SDL_WINDOWPOS_CENTERED;
      windowedY_ = SDL_WINDOWPOS_CENTERED;
      sdl_.SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
  }

  ~SdlGasWindow() override {
    for (TextureSlot* slot : {&wholePicture_, &scaledPicture_, &wholeStrip_, &scaledStrip_}) {
      if (slot->texture != nullptr) sdl_.DestroyTexture(slot->texture);
    }
    sdl_.DestroyRenderer(renderer_);
    sdl_.DestroyWindow(window_);
    // SDL_Quit, not only the video subsystem: it also lets go of the desktop
    // bus connection that opening the video made.
    sdl_.Quit();
  }

  int pollKey() override {
    pumpEvents();
    if (escape_) return kEscapeKey;
    if (keyStart_ == keyEnd_) return 0;
    const int key = keys_[keyStart_];
    keyStart_ = (keyStart_ + 1) % static_cast<int>(keys_.size());
    return key;
  }

  void afterCycle(const RunState& state) override {
    if (ending()) return;
    const GraphicsSurface& surface = state.display.surface;
    if (pacing_.baseCyclesPerSecond == 0) {
      pacing_.baseCyclesPerSecond = defaultCyclesPerSecond(state.model, state.display.layout);
    }
    const double now = secondsNow(sdl_);
    if (pacing_.fullSpeed) {
      // Events are cheap but not free: look at them a hundred times a second.
      if (now - lastPump_ >= kEventInterval) pumpEvents();
    } else {
      pumpEvents();
    }
    if (paused_) {
      holdWhilePaused(surface);
      return;
    }
    const CycleDecision decision = decideAfterCycle(pacing_, now);
    while (!ending()) {
      const double left = decision.waitUntil - secondsNow(sdl_);
      if (left <= 0) break;
      sdl_.Delay(static_cast<Uint32>(std::min(left, kEventInterval) * 1000));
      pumpEvents();
      if (paused_) {
        holdWhilePaused(surface);
        return;
      }
    }
    if (decision.present || exposed_ || overlayExpired()) show(surface);
  }

  void show(const GraphicsSurface& surface) override {
    shown_ = &surface;
    exposed_ = false;
    int w = 0;
    int h = 0;
    sdl_.GetRendererOutputSize(renderer_, &w, &h);
    const WindowLayout layout = layoutWindow(w, h);
    const GraphicsSurface* picture = &surface;
    if (keyListShown_) {
      composed_.pixels = surface.pixels;  // same size: the copy reuses the storage
      drawKeyList(composed_);
      picture = &composed_;
    }
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    drawImage(picture->pixels.data(), kScreenHeight, layout.picture, wholePicture_,
              scaledPicture_);
    stripOnPicture_ = layout.stripOverPicture && secondsNow(sdl_) < stripUntil_;
    if (!layout.stripOverPicture || stripOnPicture_) {
      drawImage(strip_.pixels.data(), kStripRows, layout.strip, wholeStrip_, scaledStrip_);
    }
    sdl_.RenderPresent(renderer_);
  }

  void holdFinalScreen(const GraphicsSurface& surface) override {
    // An interrupted run ends at once: nobody may be there to press a key.
    if (closed_ || interruptReceived()) return;
    finished_ = true;
    statusChanged();
    show(surface);
    std::fputs("The final screen stays in the window until you press a key.\n", stderr);
    std::fflush(stderr);
    anyKey_ = false;
    while (!closed_ && !anyKey_ && !interruptReceived()) {
      waitForEvent();
      if (exposed_ || overlayExpired()) show(surface);
    }
  }

  bool closed() const override { return closed_; }

 private:
  void holdWhilePaused(const GraphicsSurface& surface) {
    show(surface);
    while (paused_ && !ending() && !stepRequested_) {
      waitForEvent();
      if (exposed_ || overlayExpired()) show(surface);
    }
    stepRequested_ = false;
    pacing_.scheduled = false;
    if (paused_) show(surface);
  }

  // Escape pressed, the window closed, or Ctrl-C on the terminal: the run is
  // about to end and must not be held.
  bool ending() const { return escape_ || interruptReceived(); }

  // The strip over the picture was shown and its moment is over.
  bool overlayExpired() const { return stripOnPicture_ && secondsNow(sdl_) >= stripUntil_; }

  // Shows the image of `rows` surface rows (640 indices each) in `target`:
  // whole steps through the renderer, other sizes sampled here, pixel for
  // pixel, so that every renderer shows the same pixels.
  void drawImage(const std::uint8_t* indices, int rows, const ScreenRect& target,
                 TextureSlot& whole, TextureSlot& scaled) {
    const SDL_Rect rect{target.x, target.y, target.width, target.height};
    const bool wholeSteps = target.width % kScreenWidth == 0 &&
                            target.height == rows * (target.width / kScreenWidth);
    if (wholeSteps) {
      if (!fitTexture(sdl_, renderer_, whole, kScreenWidth, rows)) return;
      argb_.resize(static_cast<size_t>(kScreenWidth) * rows);
      for (size_t i = 0; i < argb_.size(); ++i) argb_[i] = 0xFF000000u | kPalette[indices[i] & 15];
      sdl_.UpdateTexture(whole.texture, nullptr, argb_.data(), kScreenWidth * 4);
      sdl_.RenderCopy(renderer_, whole.texture, nullptr, &rect);
      return;
    }
    if (!fitTexture(sdl_, renderer_, scaled, target.width, target.height)) return;
    if (static_cast<int>(columns_.size()) != target.width) {
      columns_.resize(static_cast<size_t>(target.width));
      for (int x = 0; x < target.width; ++x) {
        columns_[static_cast<size_t>(x)] = sampledIndex(x, target.width, kScreenWidth);
      }
    }
    argb_.resize(static_cast<size_t>(target.width) * target.height);
    std::uint32_t* out = argb_.data();
    for (int y = 0; y < target.height; ++y) {
      const std::uint8_t* row =
          indices + static_cast<size_t>(sampledIndex(y, target.height, rows)) * kScreenWidth;
      for (int x = 0; x < target.width; ++x) {
        *out++ = 0xFF000000u | kPalette[row[columns_[static_cast<size_t>(x)]] & 15];
      }
    }
    sdl_.UpdateTexture(scaled.texture, nullptr, argb_.data(), target.width * 4);
    sdl_.RenderCopy(renderer_, scaled.texture, nullptr, &rect);
  }

  // The key list in a box in the middle of the picture.
  static void drawKeyList(GraphicsSurface& picture) {
    const std::string_view text = windowKeysText();
    int lines = 0;
    int widest = 0;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      widest = std::max(widest, letterTextWidth(text.substr(start, end - start)));
      ++lines;
      start = end + 1;
    }
    const int lineHeight = kLetterHeight + 3;
    const int boxWidth = widest + 16;
    const int boxHeight = lines * lineHeight + 12;
    const int left = (kScreenWidth - boxWidth) / 2;
    const int top = (kScreenHeight - boxHeight) / 2;
    setColor(picture, kBackground);
    drawRectangle(picture, ShapeMode::Fill, left, top, left + boxWidth - 1, top + boxHeight - 1);
    setColor(picture, kKeyListInk);
    drawRectangle(picture, ShapeMode::Border, left, top, left + boxWidth - 1, top + boxHeight - 1);
    int y = top + 7;
    for (size_t start = 0; start < text.size();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      drawLetters(picture, text.substr(start, end - start), left + 8, y, kKeyListInk);
      y += lineHeight;
      start = end + 1;
    }
  }

  // Takes the next event, or waits a little when there is none. Not
  // SDL_WaitEventTimeout: it points SDL's wake-up message at the window, and
  // SDL may still send that message after the window is gone, which the X
  // server answers with an error that ends the program with status 1.
  void waitForEvent() {
    SDL_Event event;
    if (sdl_.PollEvent(&event) != 0) {
      handleEvent(event);
    } else {
      sdl_.Delay(10);
    }
  }

  void pumpEvents() {
    lastPump_ = secondsNow(sdl_);
    SDL_Event event;
    while (sdl_.PollEvent(&event) != 0) handleEvent(event);
  }

  void handleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      closed_ = true;
      escape_ = true;
      return;
    }
    if (event.type == SDL_WINDOWEVENT) {
      const auto what = event.window.event;
      if (what == SDL_WINDOWEVENT_EXPOSED || what == SDL_WINDOWEVENT_SIZE_CHANGED ||
          what == SDL_WINDOWEVENT_RESIZED) {
        exposed_ = true;
      }
      return;
    }
    if (event.type == SDL_KEYDOWN) handleKey(event.key.keysym);
  }

  void handleKey(const SDL_Keysym& key) {
    switch (key.sym) {
      case SDLK_s:
        saveScreen();
        return;
      case SDLK_h:
      case SDLK_F1:
        std::fputs(windowKeysText(), stderr);
        keyListShown_ = !keyListShown_;
        exposed_ = true;
        return;
      case SDLK_F11:
        toggleFullScreen();
        return;
      default:
        break;
    }
    if (keyListShown_) {  // any other key puts the list away, and does its work
      keyListShown_ = false;
      exposed_ = true;
    }
    if (finished_) {
      anyKey_ = true;
      return;
    }
    const bool controlC = key.sym == SDLK_c && (key.mod & KMOD_CTRL) != 0;
    switch (key.sym) {
      case SDLK_ESCAPE:
      case SDLK_q:
        escape_ = true;
        return;
      case SDLK_SPACE:
        paused_ = !paused_;
        break;
      case SDLK_RIGHT:
        if (paused_) stepRequested_ = true;
        break;
      case SDLK_PLUS:
      case SDLK_EQUALS:
      case SDLK_KP_PLUS:
        changeSpeed(pacing_, 1);
        break;
      case SDLK_MINUS:
      case SDLK_KP_MINUS:
        changeSpeed(pacing_, -1);
        break;
      case SDLK_f:
        toggleFullSpeed(pacing_);
        break;
      default:
        if (controlC) {
          escape_ = true;
          return;
        }
        queueKey(key.sym < 128 ? static_cast<int>(key.sym)
                               : kTerminalSequenceKey + static_cast<int>(key.scancode & 0xFF));
        return;
    }
    statusChanged();
  }

  // Full screen through the window manager, and by hand where none runs (a
  // bare X server beside a projector): borderless over the display's bounds.
  void toggleFullScreen() {
    if (!fullScreen_) {
      sdl_.GetWindowPosition(window_, &windowedX_, &windowedY_);
      sdl_.GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
      SDL_Rect bounds{};
      if (sdl_.GetDisplayBounds(std::max(0, sdl_.GetWindowDisplayIndex(window_)), &bounds) != 0) {
        std::fprintf(stderr, "quendra: cannot show the window on the full screen: %s\n",
                     sdl_.GetError());
        return;
      }
      sdl_.SetWindowBordered(window_, SDL_FALSE);
      sdl_.SetWindowPosition(window_, bounds.x, bounds.y);
      sdl_.SetWindowSize(window_, bounds.w, bounds.h);
      sdl_.SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      fullScreen_ = true;
    } else {
      sdl_.SetWindowFullscreen(window_, 0);
      sdl_.SetWindowBordered(window_, SDL_TRUE);
      sdl_.SetWindowSize(window_, windowedWidth_, windowedHeight_);
      sdl_.SetWindowPosition(window_, windowedX_, windowedY_);
      fullScreen_ = false;
    }
    exposed_ = true;
    statusChanged();
  }

  void queueKey(int key) {
    const int next = (keyEnd_ + 1) % static_cast<int>(keys_.size());
    if (next == keyStart_) return;  // a full buffer drops keys, as a keyboard does
    keys_[keyEnd_] = key;
    keyEnd_ = next;
  }

  void saveScreen() {
    if (shown_ == nullptr) return;
    std::string name;
    for (int k = 1; k < 1000; ++k) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "quendra-%03d.png", k);
      std::error_code ignored;
      if (!std::filesystem::exists(buffer, ignored)) {
        name = buffer;
        break;
      }
    }
    if (name.empty()) {
      std::fputs("quendra: no free name for a screen PNG (quendra-001.png to -999)\n", stderr);
      return;
    }
    const std::string failure = writeSurfacePng(*shown_, name);
    if (failure.empty()) {
      std::fprintf(stderr, "quendra: saved the screen as %s\n", name.c_str());
    } else {
      std::fprintf(stderr, "quendra: cannot save the screen: %s\n", failure.c_str());
    }
  }

  // The pause, the pace, the end or the screen changed: the title and the
  // strip say so, and a strip over the picture shows for a moment.
  void statusChanged() {
    const WindowPhase phase = finished_ ? WindowPhase::Finished
                              : paused_ ? WindowPhase::Paused
                                        : WindowPhase::Running;
    composeStatusLine(phase, pacing_, statusLine_);
    std::fill(strip_.pixels.begin(), strip_.pixels.begin() + kScreenWidth * kStripRows,
              static_cast<std::uint8_t>(kBackground));
    drawLetters(strip_, statusLine_, 6, (kStripRows - kLetterHeight) / 2, kStripInk);
    stripUntil_ = secondsNow(sdl_) + kStripOverlaySeconds;
    exposed_ = true;

    std::string title = caption_ + " - ";
    if (finished_) {
      title += "finished: press any key";
    } else if (paused_) {
      title += "paused (Space resumes, Right steps)";
    } else {
      title += paceName(pacing_);
    }
    title += " - H for keys";
    sdl_.SetWindowTitle(window_, title.c_str());
  }

  SdlLibrary sdl_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  TextureSlot wholePicture_;
  TextureSlot scaledPicture_;
  TextureSlot wholeStrip_;
  TextureSlot scaledStrip_;
  std::string caption_;
  std::string statusLine_;
  std::vector<std::uint32_t> argb_;
  std::vector<int> columns_;
  GraphicsSurface composed_;  // the picture with the key list over it
  GraphicsSurface strip_;     // its first kStripRows rows are the strip
  const GraphicsSurface* shown_ = nullptr;
  PacingState pacing_;
  double lastPump_ = 0;
  double stripUntil_ = 0;
  bool stripOnPicture_ = false;
  bool paused_ = false;
  bool stepRequested_ = false;
  bool escape_ = false;
  bool closed_ = false;
  bool exposed_ = false;
  bool finished_ = false;
  bool anyKey_ = false;
  bool keyListShown_ = false;
  bool fullScreen_ = false;
  int windowedX_ = 0;  // where the window was before full screen
  int windowedY_ = 0;
  int windowedWidth_ = 0;
  int windowedHeight_ = 0;
  std::array<int, 32> keys_{};
  int keyStart_ = 0;
  int keyEnd_ = 0;
};

}  // namespace

std::unique_ptr<GasWindow> openGasWindow(const std::string& caption, const WindowRequest& request,
                                         std::string& reason) {
  if (!displayNamed()) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // Loaded only now that a window is wanted (see sdllibrary.h).
  SdlLibrary sdl;
  if (!loadSdlLibrary(kSdlLibraryName, sdl, reason)) return nullptr;
  // Interrupts are the terminal keyboard's to turn into Escape, not SDL's.
  sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Try only the kind of display the environment names, unless the user chose.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    if (wayland == nullptr || *wayland == '\0') sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (x11 == nullptr || *x11 == '\0') sdl.SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("SDL cannot open the display: ") + sdl.GetError();
    return nullptr;
  }
  // When the named display cannot be reached SDL may settle for a driver that
  // shows nothing (offscreen, a console frame buffer): a run there would be
  // paced for nobody and wait for keys that cannot come.
  const std::string driver = sdl.GetCurrentVideoDriver() ? sdl.GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    reason = "the display named in the environment cannot be opened (SDL offers only the \"" +
             driver + "\" video driver)";
    sdl.Quit();
    return nullptr;
  }
  // Whole steps sampled by the renderer stay sharp squares.
  sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const int scale = wholeScaleForDesktop(sdl);
  const int windowedWidth = kScreenWidth * scale;
  const int windowedHeight = (kScreenHeight + kStripRows) * scale;
  // Full screen from the start: a borderless window over the display, made
  // so rather than changed once shown, which works with or without a window
  // manager.
  SDL_Rect bounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowedWidth, windowedHeight};
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (request.fullScreen && sdl.GetDisplayBounds(0, &bounds) == 0) {
    flags |= SDL_WINDOW_BORDERLESS;
  }
  SDL_Window* window = sdl.CreateWindow(caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                        flags);
  if (window == nullptr) {
    reason = std::string("SDL cannot open a window: ") + sdl.GetError();
    sdl.Quit();
    return nullptr;
  }
  SDL_Renderer* renderer = sdl.CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = sdl.CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    reason = std::string("SDL cannot draw in the window: ") + sdl.GetError();
    sdl.DestroyWindow(window);
    sdl.Quit();
    return nullptr;
  }
  SDL_DisplayMode mode{};
  double refresh = 60;
  if (sdl.GetCurrentDisplayMode(sdl.GetWindowDisplayIndex(window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  return std::make_unique<SdlGasWindow>(sdl, window, renderer, caption, refresh,
                                        (flags & SDL_WINDOW_BORDERLESS) != 0, windowedWidth,
                                        windowedHeight);
}

}  // namespace quendra
