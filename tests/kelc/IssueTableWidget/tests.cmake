kelc_add_tests(kelc/IssueTableWidget GUI LIBS kelcissuewidgets standin)
