kelc_add_tests(kelc/IssueProjectWidget GUI LIBS kelcprojectui kelcteamui kelcissuetab standin)
