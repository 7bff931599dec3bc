# Every model a window keeps across a lost session and a new login, a row
# each; each row waits for a login twice, so each runs on its own.
set(KELC_TEST_CASES_tst_newloginmodels)
foreach(row IN ITEMS
        "issue table"
        "issue list"
        "executors' calendar"
        "requests"
        "terminals"
        "terminal log"
        "organisations"
        "settlements"
        "users page"
        "users of a terminal"
        "spare-part types"
        "spare-part categories"
        "models of a spare-part type card"
        "spare-part tree"
        "projects tree"
        "groups and users tree"
        "rights of an object")
    list(APPEND KELC_TEST_CASES_tst_newloginmodels "newLoginEmptiesTheModel:${row}")
endforeach()
list(APPEND KELC_TEST_CASES_tst_newloginmodels "closedWatchLeavesNothing")
# Whatever holds the last user's data across a login as another user, a row
# each; each row logs in twice.
set(KELC_TEST_CASES_tst_otheruserlogin)
foreach(row IN ITEMS
        "monitoring grid"
        "terminal card"
        "terminal states"
        "settlements"
        "User"
        "same user keeps the terminals"
        "file manager queue"
        "file manager queue, same user"
        "model made before the first login"
        "team tree's change lost with the session"
        "terminal list probing when the session is lost"
        "terminal list giving up before the replies come"
        "terminals in the cache"
        "terminals in the cache, same user"
        "settlements in the cache")
    list(APPEND KELC_TEST_CASES_tst_otheruserlogin "nothingOfTheLastUser:${row}")
endforeach()
foreach(row IN ITEMS "after a drop, the window kept" "window closed, marks saved and read again")
    list(APPEND KELC_TEST_CASES_tst_otheruserlogin "readMarksAreEachUsers:${row}")
endforeach()
kelc_add_tests(kelc/Shell/logins GUI LIBS ${KELC_PROGRAM_LIBS} standin)

# Windows opened before their tables came, a row per window and user; each
# row logs in with the tables held back, so each runs on its own.
set(KELC_TEST_CASES_tst_readoncewindows)
set(KELC_READONCE_EDITORS "user editor" "group editor" "organisation editor" "branch editor" "city editor"
                          "contract editor" "job editor" "term editor" "project editor")
foreach(user IN ITEMS demo asmirnova)
    foreach(window IN ITEMS "change password" "terminal card" "terminal log" "new request" "request card" "request log" "request step"
                            "assign request" "issue card" "issue comments" "organisation card" "terminal editor" "new terminal" ${KELC_READONCE_EDITORS})
        list(APPEND KELC_TEST_CASES_tst_readoncewindows "windowFillsOnceItsTablesCome:${window}, ${user}")
    endforeach()
endforeach()
foreach(window IN LISTS KELC_READONCE_EDITORS)
    list(APPEND KELC_TEST_CASES_tst_readoncewindows "windowFillsOnceItsTablesCome:${window} of a removed record, demo")
endforeach()
kelc_add_tests(kelc/Shell/tables GUI LIBS ${KELC_PROGRAM_LIBS} standin)

# Every door to the terminal card, a row each; each row logs in and builds
# the main window, so each runs on its own.
set(KELC_TEST_CASES_tst_trmcarddoors)
foreach(row IN ITEMS "tile" "terminal list, double click" "terminal list, menu" "projects tree" "request card")
    list(APPEND KELC_TEST_CASES_tst_trmcarddoors "editorShowsTheTerminalsProject:${row}")
endforeach()
kelc_add_tests(kelc/Shell/doors GUI LIBS ${KELC_PROGRAM_LIBS} standin)
