-- Structure 93179: the next-code counters (PROXIMOS_CODIGOS) and one document
-- per company, model, series and number in CTE, CTE_OS and MDFE_NEW.
--
-- The runner goes on after a failing statement, so every step checks the state
-- it needs. Two documents that already share a number stop their table's index
-- (the runner reports which table): VERSAO is not raised, so the script runs
-- again once the duplicate is corrected.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PROXIMOS_CODIGOS')) THEN
    EXECUTE STATEMENT 'CREATE TABLE PROXIMOS_CODIGOS (TABELA VARCHAR(31) NOT NULL, COLUNA VARCHAR(31) NOT NULL, '
      || 'FILTRO VARCHAR(100) NOT NULL, ULTIMO BIGINT NOT NULL, '
      || 'CONSTRAINT PK_PROXIMOS_CODIGOS PRIMARY KEY (TABELA, COLUNA, FILTRO))';
END^

-- An index is created when its statement commits, where a failure would go
-- unseen: the duplicates are looked for first and reported through this
-- exception, which only lives while the script runs. One table with
-- duplicates leaves all three indexes for the next run.
CREATE OR ALTER EXCEPTION NUMERO_REPETIDO 'Documentos com o mesmo número'^

EXECUTE BLOCK AS
  DECLARE TABELA VARCHAR(31);
  DECLARE REPETIDOS INTEGER;
BEGIN
  FOR SELECT TRIM(T) FROM (SELECT 'CTE' T FROM RDB$DATABASE UNION ALL SELECT 'CTE_OS' FROM RDB$DATABASE
                     UNION ALL SELECT 'MDFE_NEW' FROM RDB$DATABASE) INTO :TABELA DO
    IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'UNQ_' || :TABELA || '_NUMERO')) THEN
    BEGIN
      EXECUTE STATEMENT 'SELECT COUNT(*) FROM (SELECT 1 AS REPETIDO FROM ' || TABELA || ' WHERE COD_EMP IS NOT NULL '
        || 'AND MODELO IS NOT NULL AND SERIE IS NOT NULL AND NUMERO IS NOT NULL '
        || 'GROUP BY COD_EMP, MODELO, SERIE, NUMERO HAVING COUNT(*) > 1)' INTO :REPETIDOS;
      IF (REPETIDOS > 0) THEN
        EXCEPTION NUMERO_REPETIDO TABELA || ': há documentos com a mesma empresa, modelo, série e número. '
          || 'Corrija-os e rode a atualização de novo.';
      -- One expression, empty when any part is: rows not yet numbered are free.
      EXECUTE STATEMENT 'CREATE UNIQUE INDEX UNQ_' || TABELA || '_NUMERO ON ' || TABELA
        || ' COMPUTED BY (COD_EMP || ''/'' || MODELO || ''/'' || SERIE || ''/'' || NUMERO)';
    END
END^

-- Raise the version only when every piece is in place.
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PROXIMOS_CODIGOS')
      AND (SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$UNIQUE_FLAG = 1 AND RDB$INDEX_NAME IN
           ('UNQ_CTE_NUMERO', 'UNQ_CTE_OS_NUMERO', 'UNQ_MDFE_NEW_NUMERO')) = 3) THEN
  BEGIN
    UPDATE VERSAO SET VERSAO = 93179 WHERE VERSAO < 93179 OR VERSAO IS NULL;
    IF (NOT EXISTS(SELECT 1 FROM VERSAO)) THEN
      INSERT INTO VERSAO (VERSAO) VALUES (93179);
  END
END^

DROP EXCEPTION NUMERO_REPETIDO^

SET TERM ; ^
