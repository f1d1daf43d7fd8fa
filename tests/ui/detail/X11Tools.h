// X11 tools for the checks that run inside Xvfb: run xprop, xwininfo, xdotool or xrandr and
// read their output. Test thread only; each run is bounded by kToolTimeoutMs.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>

namespace cw::test {

inline constexpr int kToolTimeoutMs = 10000;

struct ToolRun {
  int exitCode = -1;
  std::string out;
};

inline ToolRun runTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(kToolTimeoutMs)) {
    p.kill();
    p.waitForFinished(1000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  return r;
}

[[nodiscard]] inline bool haveTool(const char* name) { return !QStandardPaths::findExecutable(name).isEmpty(); }

[[nodiscard]] inline QString windowIdOf(QWidget& w) {
  return "0x" + QString::number(static_cast<qulonglong>(w.winId()), 16);
}

// The line of `text` that contains `key`; empty when none does.
[[nodiscard]] inline std::string lineWith(const std::string& text, const std::string& key) {
  auto at = text.find(key);
  if (at == std::string::npos) return {};
  auto begin = text.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  auto end = text.find('\n', at);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// xwininfo's figure after `label` ("Absolute upper-left X:"), or -1.
[[nodiscard]] inline long xwininfoNumber(const std::string& info, const std::string& label) {
  std::string line = lineWith(info, label);
  if (line.empty()) return -1;
  return std::stol(line.substr(line.find(label) + label.size()));
}

}  // namespace cw::test
