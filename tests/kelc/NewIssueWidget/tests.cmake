kelc_add_tests(kelc/NewIssueWidget GUI LIBS kelcnewissue standin)
