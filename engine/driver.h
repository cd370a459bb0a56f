// The automation driver: one text command in, one JSON line out. Tests and scripts play the
// game through it as a person would: taps go through the same hit test as real touches,
// objects are found by name or by a path of names ("game_Prepare_Panel/playButtonPanel").
#pragma once

#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace gw {

class Driver {
  public:
    /// stepFrame runs one frame (headless: the manual clock; windowed: a drawn frame);
    /// frameStep is its length in seconds.
    /// The built-in commands (advance, tap, key, find, dump, quit ...) are registered here;
    /// the game adds its own with addCommand.
    Driver(Engine& engine, std::function<void()> stepFrame, float frameStep);
    Driver(const Driver&) = delete;  // the commands hold `this`
    Driver& operator=(const Driver&) = delete;

    using Args = std::vector<std::string>;  ///< the command's words, its name first
    using Handler = std::function<std::string(const Args& args)>;
    /// Adds or replaces a command, built-in ones too; the handler returns one JSON object.
    void addCommand(const std::string& name, Handler handler);

    /// Runs one command line and returns its JSON answer.
    std::string execute(const std::string& line);
    /// Reads commands until end of input or `quit`, answering each on out.
    void run(std::istream& in, std::ostream& out);

    static std::string error(const std::string& message);
    static std::string ok();

    /// Splits a command line into words; "double quotes" keep spaces, \" escapes.
    static std::vector<std::string> split(const std::string& line);

    /// Centre of an object on the screen: its UI rectangle, or its world position.
    [[nodiscard]] bool screenPoint(GameObject& obj, Vec2& out) const;
    [[nodiscard]] GameObject* findObject(const std::string& nameOrPath) const;

  private:
    void addBuiltins();
    // ---- The built-in commands, one per name (tap and hold share one) ----
    std::string advanceCommand(const Args& args);
    std::string tapCommand(const Args& args);
    std::string touchCommand(const Args& args);
    std::string keyCommand(const Args& args);
    std::string padCommand(const Args& args);
    std::string focusCommand(const Args& args);
    std::string typeCommand(const Args& args);
    std::string editCommand(const Args& args);  ///< backspace and enter in a focused field
    std::string findCommand(const Args& args);
    std::string inspectCommand(const Args& args);
    std::string dumpCommand(const Args& args);
    std::string screenshotCommand(const Args& args);
    std::string appCommand(const Args& args);
    std::string timeCommand(const Args& args);
    std::string quitCommand(const Args& args);

    void frames(double seconds);
    void touchAt(Vec2 p, double holdSeconds);
    std::string describeObject(GameObject& obj) const;
    /// {"focus": the focused control or world object, "control": whether a control, "shown"}.
    std::string focusAnswer() const;
    void dumpObject(GameObject& obj, class JsonWriter& w) const;

    Engine& engine_;
    std::function<void()> stepFrame_;
    float frameStep_;
    std::map<std::string, Handler> commands_;
};

}  // namespace gw
