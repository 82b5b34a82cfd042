// The SDL2 window: presenting, pacing, keys.
#include "platform/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png_writer.h"
#include "platform/terminal_keyboard.h"
#include "platform/window_pacing.h"
#include "run/simulation.h"

namespace quendra {

namespace {

// Room kept free around the window for the desktop's bars and frame.
constexpr int kDesktopMarginX = 32;
constexpr int kDesktopMarginY = 96;
// While waiting, the window still answers its events this often.
constexpr double kEventInterval = 0.01;

double secondsNow() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// The largest whole factor at which the surface fits the usable desktop.
int wholeScaleForDesktop() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int byWidth = (usable.w - kDesktopMarginX) / kScreenWidth;
  const int byHeight = (usable.h - kDesktopMarginY) / kScreenHeight;
  return std::max(1, std::min(byWidth, byHeight));
}

// The picture's place in a drawable of w x h pixels: the largest whole factor
// that fits, centred with black bars; below 1 the fit keeps the aspect.
SDL_Rect pictureRect(int w, int h) {
  const int whole = std::min(w / kScreenWidth, h / kScreenHeight);
  SDL_Rect rect{};
  if (whole >= 1) {
    rect.w = kScreenWidth * whole;
    rect.h = kScreenHeight * whole;
  } else if (w * kScreenHeight <= h * kScreenWidth) {
    rect.w = w;
    rect.h = w * kScreenHeight / kScreenWidth;
  } else {
    rect.h = h;
    rect.w = h * kScreenWidth / kScreenHeight;
  }
  rect.x = (w - rect.w) / 2;
  rect.y = (h - rect.h) / 2;
  return rect;
}

class SdlGasWindow final : public GasWindow {
 public:
  SdlGasWindow(SDL_Window* window, SDL_Renderer* renderer, SDL_Texture* texture,
               std::string caption, double refreshRate)
      : window_(window),
        renderer_(renderer),
        texture_(texture),
        caption_(std::move(caption)),
        argb_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) {
    pacing_.refreshRate = refreshRate;
    updateTitle();
  }

  ~SdlGasWindow() override {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    // SDL_Quit, not only the video subsystem: it also lets go of the desktop
    // bus connection that opening the video made.
    SDL_Quit();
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
      pacing_.baseCyclesPerSecond = defaultCyclesPerSecond(state.model);
    }
    const double now = secondsNow();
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
      const double left = decision.waitUntil - secondsNow();
      if (left <= 0) break;
      SDL_Delay(static_cast<Uint32>(std::min(left, kEventInterval) * 1000));
      pumpEvents();
      if (paused_) {
        holdWhilePaused(surface);
        return;
      }
    }
    if (decision.present || exposed_) show(surface);
  }

  void show(const GraphicsSurface& surface) override {
    for (size_t i = 0; i < argb_.size(); ++i) {
      argb_[i] = 0xFF000000u | kPalette[surface.pixels[i] & 15];
    }
    SDL_UpdateTexture(texture_, nullptr, argb_.data(), kScreenWidth * 4);
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    const SDL_Rect target = pictureRect(w, h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
    exposed_ = false;
    shown_ = &surface;
  }

  void holdFinalScreen(const GraphicsSurface& surface) override {
    // An interrupted run ends at once: nobody may be there to press a key.
    if (closed_ || interruptReceived()) return;
    finished_ = true;
    updateTitle();
    show(surface);
    std::fputs("The final screen stays in the window until you press a key.\n", stderr);
    std::fflush(stderr);
    anyKey_ = false;
    while (!closed_ && !anyKey_ && !interruptReceived()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) handleEvent(event);
      if (exposed_) show(surface);
    }
  }

  bool closed() const override { return closed_; }

 private:
  void holdWhilePaused(const GraphicsSurface& surface) {
    show(surface);
    while (paused_ && !ending() && !stepRequested_) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) != 0) handleEvent(event);
      if (exposed_) show(surface);
    }
    stepRequested_ = false;
    pacing_.scheduled = false;
    if (paused_) show(surface);
  }

  // Escape pressed, the window closed, or Ctrl-C on the terminal: the run is
  // about to end and must not be held.
  bool ending() const { return escape_ || interruptReceived(); }

  void pumpEvents() {
    lastPump_ = secondsNow();
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handleEvent(event);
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
        return;
      default:
        break;
    }
    if (finished_) {
      anyKey_ = true;
      return;
    }
    switch (key.sym) {
      case SDLK_ESCAPE:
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
        queueKey(key.sym < 128 ? static_cast<int>(key.sym)
                               : kTerminalSequenceKey + static_cast<int>(key.scancode & 0xFF));
        return;
    }
    updateTitle();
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

  void updateTitle() {
    std::string title = caption_ + " - ";
    if (finished_) {
      title += "finished, press a key to close";
    } else if (paused_) {
      title += "paused (Space resumes, Right steps)";
    } else {
      title += paceName(pacing_);
    }
    title += " - H for keys";
    SDL_SetWindowTitle(window_, title.c_str());
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_;
  std::string caption_;
  std::vector<std::uint32_t> argb_;
  const GraphicsSurface* shown_ = nullptr;
  PacingState pacing_;
  double lastPump_ = 0;
  bool paused_ = false;
  bool stepRequested_ = false;
  bool escape_ = false;
  bool closed_ = false;
  bool exposed_ = false;
  bool finished_ = false;
  bool anyKey_ = false;
  std::array<int, 32> keys_{};
  int keyStart_ = 0;
  int keyEnd_ = 0;
};

}  // namespace

std::unique_ptr<GasWindow> openGasWindow(const std::string& caption, std::string& reason) {
  if (!displayNamed()) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  // Interrupts are the terminal keyboard's to turn into Escape, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Try only the kind of display the environment names, unless the user chose.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    if (wayland == nullptr || *wayland == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (x11 == nullptr || *x11 == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    reason = std::string("SDL cannot open the display: ") + SDL_GetError();
    return nullptr;
  }
  // When the named display cannot be reached SDL may settle for a driver that
  // shows nothing (offscreen, a console frame buffer): a run there would be
  // paced for nobody and wait for keys that cannot come.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver != "x11" && driver != "wayland") {
    reason = "the display named in the environment cannot be opened (SDL offers only the \"" +
             driver + "\" video driver)";
    SDL_Quit();
    return nullptr;
  }
  // Whole-pixel scaling with nearest-neighbour sampling keeps the pixels sharp.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const int scale = wholeScaleForDesktop();
  SDL_Window* window =
      SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kScreenWidth * scale, kScreenHeight * scale, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    reason = std::string("SDL cannot open a window: ") + SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* texture = renderer == nullptr ? nullptr
                                             : SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                                 SDL_TEXTUREACCESS_STREAMING,
                                                                 kScreenWidth, kScreenHeight);
  if (texture == nullptr) {
    reason = std::string("SDL cannot draw in the window: ") + SDL_GetError();
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_DisplayMode mode{};
  double refresh = 60;
  if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0 &&
      mode.refresh_rate > 0) {
    refresh = mode.refresh_rate;
  }
  return std::make_unique<SdlGasWindow>(window, renderer, texture, caption, refresh);
}

}  // namespace quendra
