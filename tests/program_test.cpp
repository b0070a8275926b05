// The start and the ways out: the display given back, the error report and
// its prompt, the coprocessor entry, break checking and the exit statuses.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/quiz_run.h"

using namespace testing_support;
using platform::CursorShape;
using platform::DisplayStatus;
namespace bios = platform::bios_mode;

namespace {

// A machine whose display is in the given state at the start. Without mode 12 the quiz fails when
// it sets its graphics mode, which is how the tests below get an error report out of the whole
// program.
SimSetup started_in(DisplayStatus status, bool has_mode12 = true) {
  SimSetup setup;
  setup.adapter = platform::AdapterSetup{status, has_mode12};
  return setup;
}

// The tests cut the location out as the nine characters right behind this text, so it has to end
// exactly where the location begins, blanks included.
const std::string kReportStart = "\r\nIllegal function call in module quiz     at address ";
const std::string kPrompt = "\r\nHit any key to return to system";

// The report of a failing call written at a line of a known number, in a file
// of a known name (defined last in this file: it renumbers its lines).
enum class CallSite { line_0bad_here, line_f00d_elsewhere, line_12345_elsewhere };
std::string report_of_a_call_at(CallSite site);

}  // namespace

TEST(DisplayGivenBack, TheStartTextModeIsSetAgainWithItsCursor) {
  struct Case {
    const char* name;
    DisplayStatus start;
    CursorShape cursor_after;
  } cases[] = {
      {"80 x 25 colour", {bios::kText80, 80, 25, 0, 0, {6, 7}}, {6, 7}},
      {"80 x 43", {bios::kText80, 80, 43, 0, 0, {6, 7}}, {6, 7}},
      {"80 x 50 on page 2", {bios::kText80, 80, 50, 2, 2, {0, 7}}, {0, 7}},
      {"monochrome", {bios::kMonochrome, 80, 25, 0, 0, {11, 12}}, {11, 12}},
      {"hidden cursor becomes an underline", {bios::kText80, 80, 25, 0, 0, platform::kHiddenCursor}, {7, 7}},
      {"hidden monochrome cursor", {bios::kMonochrome, 80, 25, 0, 0, platform::kHiddenCursor}, {12, 12}},
      {"first line below the last", {bios::kText80, 80, 43, 0, 0, {7, 3}}, {7, 7}},
  };
  for (const auto& c : cases) {
    auto setup = started_in(c.start);
    // The blank leads on to the first question, and Esc ends the run there, so the graphics mode
    // has been set by then.
    setup.typed = {key(' '), kEsc};
    SimMachine sim(setup);
    EXPECT_EQ(run_quiz(sim), platform::kExitOrderly) << c.name;
    // The whole status is compared, with only the cursor replaced, so the number of rows and the
    // page must come back too.
    auto expected = c.start;
    expected.cursor = c.cursor_after;
    EXPECT_EQ(sim.display().status(), expected) << c.name;
    EXPECT_EQ(sim.display().cell(1, 1), (platform::Cell{' ', 7})) << c.name;  // cleared by the mode set
    EXPECT_EQ(sim.output(), "") << c.name;
  }
}

// The start mode is the one the quiz draws in, so no mode is set at the end and nothing clears the
// screen.
TEST(DisplayGivenBack, StartedInTheGraphicsModeTheLastScreenStays) {
  auto setup = started_in({bios::kVga12, 80, 30, 0, 0, platform::kHiddenCursor});
  setup.typed = {key(' '), kEsc};
  SimMachine sim(setup);
  EXPECT_EQ(run_quiz(sim), platform::kExitOrderly);
  EXPECT_EQ(sim.display().status().mode, bios::kVga12);
  // The 29 blanks put the heading at column 30.
  EXPECT_EQ(row_text(sim.display(), 1), std::string(29, ' ') + "Kysymys 1  / 10");
}

TEST(DisplayGivenBack, StartedInAnotherGraphicsModeThatModeIsSetAgain) {
  const DisplayStatus starts[] = {
      {bios::kVga11, 80, 30, 0, 0, platform::kHiddenCursor},
      {bios::kVga13, 40, 25, 0, 0, platform::kHiddenCursor},
  };
  for (const auto& start : starts) {
    auto setup = started_in(start);
    setup.typed = {key(' '), kEsc};
    SimMachine sim(setup);
    EXPECT_EQ(run_quiz(sim), platform::kExitOrderly) << start.mode;
    EXPECT_EQ(sim.display().status(), start) << start.mode;
    // Here the cleared cell is a default Cell, not the blank in colour 7 that a text mode leaves.
    EXPECT_EQ(sim.display().cell(1, 1), platform::Cell{}) << start.mode;  // cleared by the mode set
    // The picture the quiz drew stays for the dump and the screenshot.
    EXPECT_EQ(row_text(sim.display(), 1), std::string(29, ' ') + "Kysymys 1  / 10") << start.mode;
  }
}

// The start mode does not come back at the end either: the run ends in the 80-column text mode
// that took its place, with 25 rows.
TEST(DisplayGivenBack, AModeTheProgramCannotShowIsReplacedByTheTextModeAtTheFirstOutput) {
  auto setup = started_in({0x04, 40, 25, 0, 0, {6, 7}});  // a four-colour graphics mode
  setup.typed = {key(' '), kEsc};
  SimMachine sim(setup);
  EXPECT_EQ(run_quiz(sim), platform::kExitOrderly);
  EXPECT_EQ(sim.display().status().mode, bios::kText80);
  EXPECT_EQ(sim.display().status().rows, 25);
}

TEST(ErrorReport, NoGraphicsModeGivesTheReportThenThePrompt) {
  auto setup = started_in({bios::kText80, 80, 25, 0, 0, {6, 7}}, /*has_mode12=*/false);
  setup.typed = {key('x')};                 // typed before the prompt: discarded
  setup.during_pause = {key('y')};          // typed during its pause: discarded too
  // Handed over once the program waits, so this is the key that answers the prompt.
  setup.when_waited_for = {key('z')};
  SimMachine sim(setup);
  EXPECT_EQ(run_quiz(sim), platform::kExitError);
  const auto& out = sim.output();
  // Has to hold before the location is cut out, since substr throws when it starts past the end of
  // the text.
  ASSERT_TRUE(out.starts_with(kReportStart)) << out;
  // The location: four hexadecimal digits, a colon, four more.
  const auto location = out.substr(kReportStart.size(), 9);
  // This lets a colon stand at any of the nine places; the check after it fixes one at index 4.
  EXPECT_TRUE(std::all_of(location.begin(), location.end(),
                          [](char c) { return c == ':' || (std::isxdigit(c) && !std::islower(c)); }))
      << location;
  EXPECT_EQ(location[4], ':');
  EXPECT_EQ(out.substr(kReportStart.size() + 9), "\r\n" + kPrompt + "\r\n");
  // The last two characters are the line end printed after the key, so everything before them, the
  // prompt included, was out when the wait began.
  EXPECT_EQ(sim.output_at_first_wait(), out.size() - 2);  // the prompt stood when the wait began
  EXPECT_EQ(sim.pauses(), 1);
  // The text mode never changed, so it is not set again: the screen keeps the
  // clearing of the first output, and the start cursor comes back.
  EXPECT_EQ(sim.display().status().mode, bios::kText80);
  EXPECT_EQ(sim.display().status().cursor, (CursorShape{6, 7}));
}

TEST(ErrorReport, TheLocationIsStableForTheSameCallSiteAndDiffersBetweenSites) {
  // Gives the report of one of two failing calls. Redirected output means no prompt, so the runs
  // need no key.
  auto report = [](int which) {
    SimSetup setup;
    setup.output_redirected = true;
    SimMachine sim(setup);
    run_routine(sim, [which] {
      console::clear_screen();
      // This failure ends the run, so locate is reached only when which is not 0. The two reports
      // thus come from different lines.
      if (which == 0) console::set_color(99);
      console::locate(99, 1);
    });
    return sim.output();
  };
  EXPECT_EQ(report(0), report(0));
  EXPECT_NE(report(0), report(1));

  // The offset is the call's line, four upper-case digits, zero-filled and
  // cut to 16 bits; the segment comes from the file's own name, not its folder
  // nor the line.
  struct Case {
    CallSite site;
    const char* offset;
  } cases[] = {
      {CallSite::line_0bad_here, "0BAD"}, {CallSite::line_f00d_elsewhere, "F00D"},
      {CallSite::line_12345_elsewhere, "2345"},  // 0x12345
  };
  // The segment's value is not fixed here: the first row supplies it and the others must match it,
  // although their files are named with different folders.
  std::string first_segment;
  for (const auto& c : cases) {
    const std::string out = report_of_a_call_at(c.site);
    // The size check keeps both substr calls below within the text.
    ASSERT_TRUE(out.starts_with(kReportStart) && out.size() >= kReportStart.size() + 9) << out;
    const std::string segment = out.substr(kReportStart.size(), 4);
    EXPECT_EQ(out.substr(kReportStart.size() + 4, 5), std::string(":") + c.offset) << out;
    if (first_segment.empty()) first_segment = segment;
    EXPECT_EQ(segment, first_segment) << out;
  }
}

TEST(ErrorReport, WithRedirectedOutputThereIsNoPromptAndTheDisplayIsGivenBack) {
  // Each pass redirects one side only: the first the output, the second the input, which is then
  // empty. Either one alone must suppress the prompt.
  for (const bool input_redirected : {false, true}) {
    auto setup = started_in({bios::kText80, 80, 43, 0, 0, {6, 7}});
    setup.output_redirected = !input_redirected;
    if (input_redirected) setup.input = "";
    SimMachine sim(setup);
    const auto status = run_routine(sim, [] {
      console::clear_screen();
      console::set_screen_mode(12);
      // Colours end at 15, so this call fails while the graphics mode is on and the text mode with
      // its 43 rows has to be set again.
      console::set_color(16);
    });
    EXPECT_EQ(status, platform::kExitError);
    EXPECT_TRUE(sim.output().starts_with(kReportStart));
    EXPECT_EQ(sim.output().find(kPrompt), std::string::npos);
    EXPECT_EQ(sim.pauses(), 0);
    EXPECT_EQ(sim.display().status().mode, bios::kText80);
    EXPECT_EQ(sim.display().status().rows, 43);
  }
}

TEST(ErrorReport, ANumberWithoutAMessageIsUnprintable) {
  for (const int number : {1, 8, 255}) {
    EXPECT_EQ(console::error_message(console::ErrorNumber{static_cast<std::uint8_t>(number)}), "Unprintable error")
        << number;
  }
}

TEST(FatalError, ReportsItsCodeAndEndsWith255WithoutAPrompt) {
  // No key is typed in this setup, so a prompt would find nothing to answer it.
  SimMachine sim(SimSetup{});
  const auto status = run_routine(sim, [] {
    console::clear_screen();
    console::set_screen_mode(12);
    console::end_with_fatal_error(console::FatalCode::floating_point_not_loaded);
  });
  EXPECT_EQ(status, platform::kExitFatal);
  EXPECT_EQ(sim.output(), "\r\nrun-time error R6002\r\n- floating point not loaded\r\n");
  EXPECT_EQ(sim.pauses(), 0);
  EXPECT_EQ(sim.display().status().mode, bios::kText80);
}

TEST(FatalError, AFailureNobodyForesawEndsWith255AndSaysWhatItWas) {
  SimMachine sim(SimSetup{});
  // Calls start_program directly because the test needs the ending itself: the message is read
  // from it as well as the status.
  const auto ending = console::start_program(sim.machine(), [] {
    console::clear_screen();
    throw std::runtime_error("odd");
  });
  EXPECT_EQ(platform::exit_status(ending), platform::kExitFatal);
  EXPECT_EQ(platform::end_message(ending), "unexpected failure: odd");
}

TEST(Start, TheCoprocessorEntryIsAnnouncedBeforeAnyOtherOutput) {
  struct Case {
    // Leading blanks are dropped, and an entry with nothing else in it announces nothing. The last
    // row holds two near misses: a longer name that ends in NO87, and the name without an equals
    // sign.
    std::vector<std::string> environment;
    std::string output;
  } cases[] = {
      {{"HOME=/root", "NO87=Using software floating point"}, "Using software floating point\r\n"},
      {{"NO87=   padded"}, "padded\r\n"},
      {{"NO87="}, ""},
      {{"NO87=   "}, ""},
      {{"XNO87=x", "NO87"}, ""},
  };
  for (const auto& c : cases) {
    // Without mode 12 an error report always follows, and it begins with a line end; the check
    // below relies on that.
    auto setup = started_in({bios::kText80, 80, 25, 0, 0, {6, 7}}, false);
    setup.environment = c.environment;
    setup.output_redirected = true;
    SimMachine sim(setup);
    run_quiz(sim);
    // Takes two characters more than the announcement: for "padded" and its line end that is 8 + 2
    // = 10, the last two being the start of the report. With no announcement the output must open
    // with the report at once, so anything extra fails.
    EXPECT_EQ(sim.output().substr(0, c.output.size() + 2), c.output + "\r\n") << c.output;
  }
}

TEST(Start, BreakCheckingIsSwitchedOffWhileRunningAndGivenBack) {
  for (const bool at_start : {false, true}) {
    SimSetup setup;
    setup.break_checking = at_start;
    SimMachine sim(setup);
    // Starts as true so that the test fails if the routine never runs.
    bool while_running = true;
    run_routine(sim, [&] {
      while_running = sim.break_checking();
      console::end_program();
    });
    EXPECT_FALSE(while_running);
    EXPECT_EQ(sim.break_checking(), at_start);
  }
}

// The start must leave the key queue alone, unlike the error prompt, which discards what was typed
// before it.
TEST(Start, KeysTypedBeforeTheStartStayWaiting) {
  SimSetup setup;
  setup.typed = {key('7')};
  SimMachine sim(setup);
  std::string first;
  run_routine(sim, [&] {
    first = console::poll_key();
    console::end_program();
  });
  EXPECT_EQ(first, "7");
}

TEST(Start, EndingWithoutTouchingTheScreenLeavesTheDisplayAlone) {
  // A hidden cursor would come back as an underline if the display were given back, so its staying
  // hidden shows that this step was left out. Revision 0 says that nothing was written either.
  SimMachine sim(started_in({bios::kText80, 80, 50, 0, 0, platform::kHiddenCursor}));
  EXPECT_EQ(run_routine(sim, [] { console::end_program(); }), platform::kExitOrderly);
  EXPECT_EQ(sim.display().status().cursor, platform::kHiddenCursor);
  EXPECT_EQ(sim.display().revision(), 0u);
}

TEST(OutOfMemory, AtStartAStartUpFailureLaterOutOfStringSpace) {
  SimSetup setup;
  setup.out_of_memory_at_start = true;
  // On at the start, so the check below would notice a failed start that left it switched off.
  setup.break_checking = true;
  SimMachine at_start(setup);
  EXPECT_EQ(run_quiz(at_start), platform::kExitError);
  EXPECT_EQ(at_start.output(), "\r\nOut of memory\r\n");
  EXPECT_EQ(at_start.display().revision(), 0u);
  EXPECT_TRUE(at_start.break_checking());

  SimSetup later_setup;
  later_setup.output_redirected = true;
  SimMachine later(later_setup);
  EXPECT_EQ(run_routine(later, [] {
              console::clear_screen();
              // Thrown inside the running program, the same lack of memory becomes an ordinary
              // error report with a location, not the bare line of a failed start.
              throw std::bad_alloc();
            }),
            platform::kExitError);
  EXPECT_TRUE(later.output().starts_with("\r\nOut of string space in module quiz     at address ")) << later.output();
}

// Something from outside (a signal, the display gone, the window closed)
// ends the run where the program waits: on a question, or in the prompt
// after an error report. The end steps run all the same, and how the run
// ended decides the status.
TEST(EndedFromOutside, TheEndStepsRunAndTheEndDecidesTheStatus) {
  using platform::EndCause;
  const DisplayStatus start{bios::kText80, 80, 25, 0, 0, {6, 7}};
  struct Case {
    const char* name;
    bool in_the_prompt;  // on a display without mode 12, after the report of error 5
    platform::Ending from_outside;
    // A signal gives 128 plus its number: 15 gives 143 and 1 gives 129. A lost display counts like
    // signal 1. Closing the window is an orderly end on a question, but in the prompt it only
    // stands in for the key, so the status of the error remains.
    int status;
  } cases[] = {
      {"SIGTERM on a question", false, platform::ended_by_signal(15), 143},
      {"the display gone on a question", false, {EndCause::display_gone}, 129},
      {"the window closed on a question", false, {EndCause::window_closed}, 0},
      {"SIGHUP in the prompt", true, platform::ended_by_signal(1), 129},
      {"the window closed in the prompt answers it", true, {EndCause::window_closed}, platform::kExitError},
  };
  for (const auto& c : cases) {
    auto setup = started_in(start, /*has_mode12=*/!c.in_the_prompt);
    // There is no Esc after the blank, so the quiz stays waiting on its first question. In the
    // prompt rows the blank does not answer the prompt, and the outside event ends that wait
    // instead.
    setup.typed = {key(' ')};
    setup.ended_from_outside = c.from_outside;
    SimMachine sim(setup);
    EXPECT_EQ(run_quiz(sim), c.status) << c.name;
    EXPECT_EQ(sim.display().status(), start) << c.name;  // given back
    EXPECT_TRUE(sim.break_checking()) << c.name;
    // Fails both ways: when the prompt is missing after a report, and when it appears on a plain
    // question.
    EXPECT_EQ(sim.output().find(kPrompt) != std::string::npos, c.in_the_prompt) << c.name;
  }
}

namespace {

std::string report_of_a_call_at(CallSite site) {
  SimSetup setup;
  setup.output_redirected = true;
  SimMachine sim(setup);
  run_routine(sim, [site] {
    // Each #line gives its number to the line right after it, so the call must stay directly
    // below, with no comment or blank line between. The numbers are the expected offsets in
    // decimal: 2989 is 0x0BAD, 61453 is 0xF00D and 74565 is 0x12345, which is cut to 2345. The
    // three directives name one file in different folders, which must not change the segment. Code
    // added after this function would be numbered on from the last directive.
    switch (site) {
      case CallSite::line_0bad_here:
#line 2989 "tests/program_test.cpp"
        console::locate(99, 1);
        break;
      case CallSite::line_f00d_elsewhere:
#line 61453 "/another/folder/program_test.cpp"
        console::locate(99, 1);
        break;
      case CallSite::line_12345_elsewhere:
#line 74565 "program_test.cpp"
        console::locate(99, 1);
        break;
    }
  });
  return sim.output();
}

}  // namespace
