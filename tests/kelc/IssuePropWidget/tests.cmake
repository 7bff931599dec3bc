# The issue windows against the stand-in: each case logs in and waits on
# real replies and timers; on its own, so that ctest runs them side by side
# (one after the other they passed 300 s in a loaded sanitizer build).
set(KELC_TEST_CASES_tst_issuewindowsloopback
    loadPushAndNoAnswer
    noAnswerEndsTheWait
    commentsAddEditDeleteAndRefusal
    hostileStoredHtmlReadsNothing
    emptyTextsAndDoubleReturn
    deleteTheIssue
    stepDialog
    newIssue
    newIssueOffersProjectsWithCreate
    newIssueNeedsAProject
    executorListsLeaveOutSystemAccounts
    editIssue
    refusalSaidAtOnce
    dialogsTakeOnlyTheirOwnReplies
    stepDialogTakesOnlyItsOwnReply)
kelc_add_tests(kelc/IssuePropWidget GUI LIBS kelcissueprop standin)
