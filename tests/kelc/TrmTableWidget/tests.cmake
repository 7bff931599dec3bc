# Sessions against the stand-in that take minutes as a whole in a sanitizer
# build: each function on its own, side by side.
set(KELC_TEST_CASES_tst_trmprojectsession
    demoMovesATerminalBetweenProjects
    everyProjectIsNamed
    narrowUsersAreNotOffered
    newLoginForgetsTheLastUsersProjects
    pageShowsTheProjectsWithoutTheProjectsTab
    pickersFilterByTheUsersProjects
    refusedTreeEndsLoadedAndEmpty
    treeEntriesSayWhy
    userWithoutProjectsIsTold)
set(KELC_TEST_CASES_tst_trmtablesession
    addEditDeleteReload
    editedProjectShowsInTheList
    firstRequestAndRowWindows
    lostPageOfAClosedListIsForgottenAtItsTimeout
    offeredOnATerminal
    outageEndsAtTheNextRefresh
    refusedWithoutEditingRights
    reloginAfterDropStillLoads
    slowPagesAreAskedAgain)
kelc_add_tests(kelc/TrmTableWidget GUI LIBS kelctrmwidget kelctrmlist kelctrmcard kelcprojectui kelcissuetab kelcbranchbind orgwidget usertablewidget
               settlementsuserwidget standin)
