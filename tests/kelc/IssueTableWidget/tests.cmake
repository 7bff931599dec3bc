kelc_add_tests(kelc/IssueTableWidget GUI LIBS kelcissuetab standin)
