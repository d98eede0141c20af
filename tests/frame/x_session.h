// A private X server (Xvfb) with a window manager (openbox) for the tests
// where the window's frame matters: started before the application object,
// stopped after the last test. The screen is 1024 x 768; its density comes
// from Xft.dpi, as a scaled desktop sets it.
#pragma once

#include <string>

namespace goodsfix::testing {

class XSession {
 public:
  // Starts the server and the window manager; on failure running() is false
  // and why() says what was missing.
  XSession(int width, int height, int dotsPerInch);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool running() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }

 private:
  bool startServer(int width, int height);
  bool setDensity(int dotsPerInch);
  bool startWindowManager();

  int server_ = -1;
  int manager_ = -1;
  std::string display_;
  std::string why_;
};

}  // namespace goodsfix::testing
