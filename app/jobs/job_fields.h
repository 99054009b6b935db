// The fields of the jobs, with the defaults each dialog starts from. A front
// end shows them, lets the user change them, and hands them to the job,
// which checks everything.
#pragma once

#include <string>
#include <vector>

#include "text/text_encoding.h"

namespace lexicard {

inline constexpr int JobPdbToLists = 1003;
inline constexpr int JobListsToPdb = 1004;
inline constexpr int JobScanText = 1005;
inline constexpr int JobChangeFormat = 1006;
inline constexpr int DirectionPalmToWindows = 1010;
inline constexpr int DirectionWindowsToPalm = 1011;

struct PdbToListsFields {  // CPDBTOLISTSDlg
    std::string m_pdbFile = "LexicardDB.pdb";
    std::string m_wordListFile = "word.txt";
    std::string m_phraseListFile = "phrase.txt";
    // Beyond the dialog: the lists' encoding.
    TextEncoding m_encoding = TextEncoding::Windows1252;
    // Beyond the dialog: the lists of a dictionary found damaged are
    // written all the same.
    bool m_force = false;
};

struct ListsToPdbFields {  // CLISTSTOPDBDlg
    std::string m_wordListFile = "word.txt";
    std::string m_phraseListFile = "phrase.txt";
    std::string m_refPdbFile = "LexicardDB.pdb";
    std::string m_outPdbFile = "LexicardDB.pdb";
    std::string m_dbName = "LexicardDB";
    std::string m_sizeLimit = "999";
    // Beyond the dialog: lists of what pruning removed, when named.
    std::string m_prunedWordsFile;
    std::string m_prunedPhrasesFile;
    TextEncoding m_encoding = TextEncoding::Windows1252;
};

struct ScanTextFields {  // CSCANTEXTDlg
    std::string m_textFile;
    // Beyond the dialog: texts read after it, as if joined to it with a line
    // break between two.
    std::vector<std::string> m_moreTextFiles;
    std::string m_wordListFile = "word.txt";
    std::string m_minLength = "2";
    std::string m_maxLength = "30";
    // Beyond the dialog: the encoding of the text and of the list.
    TextEncoding m_encoding = TextEncoding::Windows1252;
    // Beyond the dialog: threads the reading may take (0: the cores there
    // are; 1: the caller's alone). The word list is the same.
    unsigned m_threads = 0;
};

struct FormatFields {  // CFORMATDlg
    std::string m_inputFile = "LexicardDB.pdb";
    std::string m_outputFile = "LexicardDB.wde";
    int m_direction = 0;  // 1010 or 1011 once the dialog ends with OK
    // Beyond the dialog: the name of a .pdb written. Empty: that of a .pdb
    // of the same stem beside the .wde, else the .wde's file name.
    std::string m_dbName;
};

// Beyond the four jobs: the dictionary that saves the most keystrokes for
// its size, made from texts and count files.
struct MakeFields {  // "Make a dictionary from texts"
    std::vector<std::string> m_textFiles;
    std::vector<std::string> m_countFiles;
    std::string m_phraseListFile;  // none unless named
    std::string m_refPdbFile = "LexicardDB.pdb";
    std::string m_outPdbFile = "LexicardDB.pdb";
    std::string m_dbName = "LexicardDB";
    std::string m_sizeLimit = "999";
    std::string m_minLength = "2";
    std::string m_maxLength = "50";
    std::string m_keptWordsFile;
    std::string m_droppedWordsFile;
    std::string m_countsFile;  // every count, saved for later runs
    TextEncoding m_encoding = TextEncoding::Auto;
    // The most frequent words that fit, and no more thought: for comparing.
    bool m_mostFrequentOnly = false;
    // Threads the counting runs on (0: the cores there are).
    unsigned m_threads = 0;
};

// Beyond the four jobs: a fresh, empty dictionary file to start from.
struct NewDictionaryFields {
    std::string m_outPdbFile = "LexicardDB.pdb";
    std::string m_dbName = "LexicardDB";
    bool m_replace = false;
};

}  // namespace lexicard
