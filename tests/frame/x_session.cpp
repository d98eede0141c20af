/*
 * Runs two child processes for one session: Xvfb as a private screen and openbox as its window
 * manager. The constructor goes through three steps, each using what the one before left: the
 * server start yields the display name, the density step writes Xft.dpi to that display, and the
 * window manager comes last, with DISPLAY set. A step that fails puts its reason in why_, which
 * marks the session as not running, and the steps after it are skipped.
 */
#include "tests/frame/x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace goodsfix::testing {

namespace {

// Starts program with args; fd, when not -1, is given to the child as fd 3.
int Spawn(const std::vector<std::string>& args, int fd = -1) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (fd >= 0) posix_spawn_file_actions_adddup2(&actions, fd, 3);
  pid_t pid = -1;
  // posix_spawnp searches PATH and returns an error number rather than setting errno; environ
  // hands on changes made with setenv, such as DISPLAY.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void Stop(int pid) {
  // A pid of 0 or -1 must not reach kill, where it means the own process group or every process we
  // may signal.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

bool Exited(int pid) { return ::waitpid(pid, nullptr, WNOHANG) == pid; }

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  // The 0 has the server create the name when it is still unknown, so the atom can be asked for
  // before openbox uses it.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

XSession::XSession(int width, int height, int dotsPerInch) {
  if (startServer(width, height) && setDensity(dotsPerInch)) startWindowManager();
}

XSession::~XSession() {
  // The manager goes first, while the display it is a client of still exists.
  Stop(manager_);
  Stop(server_);
}

bool XSession::startServer(int width, int height) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return why_ = "no pipe", false;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: the resources set below survive our own connection closing.
  server_ = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                  pipe_fds[1]);
  ::close(pipe_fds[1]);
  if (server_ < 0) {
    ::close(pipe_fds[0]);
    return why_ = "Xvfb not found (package xvfb)", false;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  // Closing our write end above lets this loop end: if the server exits without writing, read
  // returns 0 and number stays empty. A written 7 and newline become ":7".
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_fds[0]);
  if (number.empty()) return why_ = "Xvfb did not start", false;
  display_ = ":" + number;
  return true;
}

// Xft.dpi in the server's resources, where Qt reads the desktop's scale.
bool XSession::setDensity(int dotsPerInch) {
  xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
  if (xcb_connection_has_error(c)) return why_ = "cannot reach " + display_, false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::string resources = "Xft.dpi:\t" + std::to_string(dotsPerInch) + "\n";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING,
                      8, static_cast<uint32_t>(resources.size()), resources.data());
  // A round trip, so the property is set before anyone reads it.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  return true;
}

bool XSession::startWindowManager() {
  ::setenv("DISPLAY", display_.c_str(), 1);
  manager_ = Spawn({"openbox"});
  if (manager_ < 0) return why_ = "openbox not found (package openbox)", false;
  // Ready once it names itself on the root window.
  xcb_connection_t* c = xcb_connect(display_.c_str(), nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  bool ready = false;
  // 400 tries 10 ms apart give openbox about 4 seconds; a reply without the property has value_len
  // 0, one window id makes it 1.
  for (int i = 0; i < 400 && !ready && !Exited(manager_); ++i) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    ready = reply && reply->value_len == 1;
    std::free(reply);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  xcb_disconnect(c);
  if (!ready) {
    if (Exited(manager_)) manager_ = -1;
    return why_ = "openbox did not start", false;
  }
  return true;
}

}  // namespace goodsfix::testing
