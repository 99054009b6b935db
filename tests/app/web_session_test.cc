// The page's requests, answered on the desktop: each must give the files and
// the messages the job gives when called directly, and the open dictionary
// must edit, undo and save as the window does.
#include "app/web/web_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/inspect/inspect_report.h"
#include "app/jobs/jobs.h"
#include "built_dictionary.h"
#include "job_test.h"
#include "scripted_services.h"

namespace lexicard {
namespace {

using ::testing::HasSubstr;
using testing::JobTest;
using ::testing::Not;
using testing::ScriptedServices;

// Each test starts with two fresh text files. Between them "lantern" occurs three times and
// "harbour" three times once case is folded, which gives the later tests words they can count on.
class WebSessionTest : public JobTest {
  protected:
    void SetUp() override {
        JobTest::SetUp();
        WriteText("a.txt", "The lantern swung. The lantern glowed over the harbour.\n");
        WriteText("b.txt", "Harbour lights, harbour bells, and the lantern again.\n");
    }

    // A request is the command on its first line, then one key=value pair per line. The answer
    // comes back as JSON text and is mostly matched by substring, so the spacing in patterns such
    // as "ok": true is part of what is tested.
    std::string Ask(const std::string& request) { return session.Handle(request); }

    // The session is a member, so one object serves every request of a test: the dictionary opened
    // by one Ask is still open, with its undo history, for the next. GoogleTest builds a new
    // fixture per test, so nothing carries over between tests.
    WebSession session{*FileSystem::Default()};
};

// A JSON string as the session writes it.
std::string Quoted(const std::string& text) {
    return JsonString(text);
}

TEST_F(WebSessionTest, JobsWriteWhatTheyWriteCalledDirectlyAndSayTheSame) {
    // The page's request: repeated keys, and an empty value that skips a step.
    const std::string answer = Ask("scan\ntext=" + Path("a.txt") + "\ntext=" + Path("b.txt") +
                                   "\nwords=" + Path("web.txt") + "\nmax=20");
    // The same job, called directly. The first text= of the request corresponds to m_textFile and
    // the second to m_moreTextFiles, so the order of repeated keys matters.
    ScanTextFields fields;
    fields.m_textFile = Path("a.txt");
    fields.m_moreTextFiles = {Path("b.txt")};
    fields.m_wordListFile = Path("direct.txt");
    fields.m_maxLength = "20";
    // The services keep each message box in shown, which is how the direct run's words can be
    // compared with the answer.
    ScriptedServices services;
    RunScanText(fields, services, store);
    // Stops the test here if there is not exactly one box, because shown[0] is read below.
    ASSERT_EQ(services.shown.size(), 1u);
    EXPECT_EQ(Text("web.txt"), Text("direct.txt"));
    EXPECT_THAT(answer, HasSubstr("\"ok\": true"));
    EXPECT_THAT(answer, HasSubstr("\"caption\": " + Quoted(services.shown[0].caption)));

    // The build needs a reference header, so ref.pdb has to exist before the next request.
    EXPECT_THAT(Ask("new\nout=" + Path("ref.pdb") + "\nname=Web"), HasSubstr("\"ok\": true"));
    const std::string built =
        Ask("build\nwords=" + Path("web.txt") + "\nphrases=\nref=" + Path("ref.pdb") +
            "\nout=" + Path("web.pdb") + "\nlimit=10");
    EXPECT_THAT(built, HasSubstr("\"ok\": true"));
    // These fields must mirror the request above value for value, the cleared phrase list standing
    // for the empty phrases= line. A difference would make the file comparison meaningless.
    ListsToPdbFields build;
    build.m_wordListFile = Path("direct.txt");
    build.m_phraseListFile.clear();
    build.m_refPdbFile = Path("ref.pdb");
    build.m_outPdbFile = Path("direct.pdb");
    build.m_sizeLimit = "10";
    RunListsToPdb(build, services, store);
    // The two runs write to different paths, so equal contents also require that the output's file
    // name leaves no trace in the database.
    EXPECT_EQ(Text("web.pdb"), Text("direct.pdb"));

    // A failure is an error box with the job's own words, and nothing written.
    const std::string failed = Ask("build\nwords=" + Path("missing.txt") +
                                   "\nref=" + Path("ref.pdb") + "\nout=" + Path("none.pdb"));
    build.m_wordListFile = Path("missing.txt");
    build.m_outPdbFile = Path("none.pdb");
    // The boxes of the two earlier runs are still in the list. Clearing them makes back() below
    // certain to come from the failing build.
    services.shown.clear();
    RunListsToPdb(build, services, store);
    ASSERT_FALSE(services.shown.empty());
    EXPECT_THAT(failed, HasSubstr("\"ok\": false"));
    EXPECT_THAT(failed, HasSubstr("\"kind\": \"error\""));
    EXPECT_THAT(failed, HasSubstr("\"text\": " + Quoted(services.shown.back().text)));
    EXPECT_FALSE(FileSystem::Default()->Status(Path("none.pdb")).exists);
}

// The page's convert names the .pdb it writes; its export of a damaged
// dictionary is refused unless forced.
TEST_F(WebSessionTest, ConvertTakesANameAndExportTakesForce) {
    ASSERT_THAT(Ask("new\nout=" + Path("ref.pdb") + "\nname=Web"), HasSubstr("\"ok\": true"));
    // Without a to= line the conversion goes from .pdb to .wde; the next request needs to=pdb to
    // go back.
    ASSERT_THAT(Ask("convert\nin=" + Path("ref.pdb") + "\nout=" + Path("ref.wde")),
                HasSubstr("\"ok\": true"));
    EXPECT_THAT(Ask("convert\nto=pdb\nin=" + Path("ref.wde") + "\nout=" + Path("named.pdb") +
                    "\nname=Named"),
                HasSubstr("\"ok\": true"));
    // The length 6 is given because a string built from the bare literal would stop at the zero
    // byte. Comparing that byte too proves that the name ends after "Named" and is not merely a
    // prefix of a longer one.
    EXPECT_EQ(Text("named.pdb").substr(0, 6), std::string("Named\0", 6));

    testing::Bytes damaged = testing::ReadWholeFile(Path("ref.pdb"));
    testing::DamageTotalSize(damaged);
    testing::WriteWholeFile(Path("damaged.pdb"), damaged);
    // Kept as a string so that the forced request differs from the refused one by a single added
    // line.
    const std::string exported =
        "export\npdb=" + Path("damaged.pdb") + "\nwords=" + Path("w.txt") + "\nphrases=";
    EXPECT_THAT(Ask(exported), HasSubstr("Database file is damaged - lists not saved!"));
    // This has to be checked before the forced export, which creates the same w.txt.
    EXPECT_FALSE(FileSystem::Default()->Status(Path("w.txt")).exists);
    EXPECT_THAT(Ask(exported + "\nforce=1"), HasSubstr("\"ok\": true"));
    EXPECT_TRUE(FileSystem::Default()->Status(Path("w.txt")).exists);
}

TEST_F(WebSessionTest, LookingCommandsAnswerAsTheCommandLinePrints) {
    ASSERT_THAT(Ask("make\ntext=" + Path("a.txt") + "\nref=\nout=" + Path("m.pdb") + "\nlimit=10"),
                Not(HasSubstr("\"ok\": true")))
        << "no reference header: the job says so";
    Ask("new\nout=" + Path("ref.pdb"));
    ASSERT_THAT(Ask("make\ntext=" + Path("a.txt") + "\nref=" + Path("ref.pdb") +
                    "\nout=" + Path("m.pdb") + "\nlimit=10"),
                HasSubstr("\"ok\": true"));
    const CommandResult check = RunCheck(Path("m.pdb"));
    // The whole answer is compared here, not a part of it: a looking command returns its exit
    // code, its output and its error text, and has no "ok" field.
    EXPECT_EQ(Ask("check\nfile=" + Path("m.pdb")),
              "{\"exit\": 0, \"output\": " + Quoted(check.output) + ", \"error\": \"\"}");
    // The request below names only the two files, so the texts agree only while the session's
    // defaults match the arguments written out here.
    const CommandResult evaluate =
        RunEvaluate(Path("m.pdb"), Path("b.txt"), 5, TextEncoding::Auto, false);
    EXPECT_THAT(Ask("evaluate\nfile=" + Path("m.pdb") + "\ntext=" + Path("b.txt")),
                HasSubstr(Quoted(evaluate.output)));
    // What the command line's own checks refuse, the page refuses too.
    EXPECT_THAT(Ask("sweep\ntext=" + Path("a.txt") + "\nlimits=30,20"), HasSubstr("\"exit\": 2"));
    // The lower bound 9 lies above the upper bound 3, so the range is empty and the request is
    // refused with exit code 2.
    EXPECT_THAT(Ask("sweep\ntext=" + Path("a.txt") + "\nmin=9\nmax=3"), HasSubstr("\"exit\": 2"));
    EXPECT_THAT(Ask("evaluate\nfile=" + Path("m.pdb") + "\ntext=" + Path("b.txt") + "\ncount=0"),
                HasSubstr("\"exit\": 2"));
    EXPECT_THAT(Ask("reticulate"), HasSubstr("Unknown request"));
}

TEST_F(WebSessionTest, TheOpenDictionaryEditsUndoesRedoesAndSaves) {
    // Nothing has been opened in this session yet, so an edit command must answer with a message.
    EXPECT_THAT(Ask("undo"), HasSubstr("No dictionary is open."));
    Ask("new\nout=" + Path("ref.pdb"));
    Ask("make\ntext=" + Path("a.txt") + "\ntext=" + Path("b.txt") + "\nref=" + Path("ref.pdb") +
        "\nout=" + Path("m.pdb") + "\nlimit=10");
    // A failed open comes first, to show that it does not keep the session from opening a good
    // file afterwards.
    EXPECT_THAT(Ask("open\nfile=" + Path("nowhere.pdb")), HasSubstr("\"ok\": false"));

    const std::string opened = Ask("open\nfile=" + Path("m.pdb"));
    ASSERT_THAT(opened, HasSubstr("\"ok\": true"));
    EXPECT_THAT(opened, HasSubstr("\"check\": \"OK\\u000a\""));
    EXPECT_THAT(opened, HasSubstr("\"canUndo\": false"));
    // An entry is written as a pair of text and frequency, so the pattern ends after the comma and
    // does not depend on the number.
    EXPECT_THAT(Ask("entries"), HasSubstr("[\"lantern\", "));
    EXPECT_THAT(Ask("offers\nprefix=la"), HasSubstr("\"offers\": [[\"lantern\", "));

    // Zero lies just below the accepted range of 1 to 32767.
    EXPECT_THAT(Ask("add\ntext=lamplight\nfrequency=0"),
                HasSubstr("the frequency must be between 1 and 32767"));
    EXPECT_THAT(Ask("add\ntext=lamplight\nfrequency=30000"), HasSubstr("\"canUndo\": true"));
    // Offers come most frequent first. "lantern" already stands at the top value 32767, so
    // "lamplight" with 30000 comes second although it is earlier in the alphabet.
    EXPECT_THAT(Ask("offers\nprefix=la\ncount=2"),
                HasSubstr("[[\"lantern\", 32767], [\"lamplight\", 30000]]"));
    EXPECT_THAT(Ask("undo"), HasSubstr("\"canRedo\": true"));
    EXPECT_THAT(Ask("offers\nprefix=la"), Not(HasSubstr("lamplight")));
    // Brings "lamplight" back; the saved file is searched for it below.
    Ask("redo");
    EXPECT_THAT(Ask("remove\ntext=harbour"), HasSubstr("\"ok\": true"));
    // The quotes in the pattern limit it to the whole entry, so a longer word containing "harbour"
    // would not fail the test.
    EXPECT_THAT(Ask("entries"), Not(HasSubstr("\"harbour\"")));

    // Saved as a .wde, the edits are in the file, and the command line reads them.
    ASSERT_THAT(Ask("save\nfile=" + Path("m.wde")), HasSubstr("\"ok\": true"));
    const CommandResult predicted = RunPredict(Path("m.wde"), "la", 10, false);
    EXPECT_THAT(predicted.output, HasSubstr("30000\tlamplight"));
    // The line feed does here what the quotes did above: it ties the match to the end of a line.
    EXPECT_THAT(RunPredict(Path("m.wde"), "ha", 10, false).output, Not(HasSubstr("harbour\n")));
    EXPECT_EQ(RunCheck(Path("m.wde")).exitCode, 0);
}

// A write that fails gives the page the reason the command line puts in
// parentheses, and neither list of an export is written.
TEST_F(WebSessionTest, AFailedWriteGivesItsReason) {
    EXPECT_THAT(Ask("new\nout=" + Path("ref.pdb") + "\nname=Web"), HasSubstr("\"ok\": true"));
    // A folder with the word list's name makes writing that file impossible, whatever rights the
    // test runs with.
    std::filesystem::create_directory(Path("folder"));
    const std::string answer = Ask("export\npdb=" + Path("ref.pdb") + "\nwords=" + Path("folder") +
                                   "\nphrases=" + Path("p.txt"));
    EXPECT_THAT(answer, HasSubstr("\"ok\": false"));
    // Text and reason are matched as one piece, so the reason must follow directly after the
    // message it explains.
    EXPECT_THAT(
        answer,
        HasSubstr("\"text\": " + Quoted("Cannot open word list file - word list not saved") +
                  ", \"reason\": " +
                  Quoted(Path("folder") + ": a folder is in the way; none of the job's files "
                                          "was written")));
    // The path of the phrase list is itself writable. Its absence shows that the failure of one
    // list holds back the other.
    EXPECT_FALSE(std::filesystem::exists(Path("p.txt")));
}

}  // namespace
}  // namespace lexicard
